#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/linux/input_sources/sockets/unix_socket.h"

namespace keyturn::platform::loop {
class DescriptorWatcher;
}

namespace keyturn::platform::input_sources {

// Reads a socket on which a service sends events, on the main loop: each chunk that arrives
// goes to onData, and onClosed is called once when the service closes its end. Either may
// destroy the stream.
class SocketEventStream {
public:
    SocketEventStream(UnixSocket socket, std::function<void(std::string_view)> onData,
                      std::function<void()> onClosed);
    ~SocketEventStream();

private:
    void readWaiting();

    UnixSocket socket_;
    std::function<void(std::string_view)> onData_;
    std::function<void()> onClosed_;
    std::unique_ptr<loop::DescriptorWatcher> watcher_;
};

}  // namespace keyturn::platform::input_sources
