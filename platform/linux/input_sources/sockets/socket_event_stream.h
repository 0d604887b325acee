#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/input_sources/sockets/unix_socket.h"

namespace keyturn::platform::loop {
class DescriptorWatcher;
}

namespace keyturn::platform::input_sources {

// Reads a socket on which a service sends events, on the main loop: each chunk that arrives
// goes to onData, at most kMostEventBytesPerWake at a time so that one wake never holds the
// loop for long. onEnded is called once, with why, when the stream ends: the service closed
// its end, or it floods, sending more than its allowance (kLongestEventBurst at once, refilled
// by kEventBytesPerSecond), in which case the stream hangs up on it. Either callback may
// destroy the stream.
class SocketEventStream {
public:
    static constexpr std::size_t kMostEventBytesPerWake = 64 * 1024;
    static constexpr std::size_t kLongestEventBurst = 1024 * 1024;
    static constexpr std::size_t kEventBytesPerSecond = 64 * 1024;

    SocketEventStream(UnixSocket socket, std::function<void(std::string_view)> onData,
                      std::function<void(const std::string& why)> onEnded);
    ~SocketEventStream();

private:
    void readWaiting();
    // Takes the bytes from the allowance, refilled for the time since the last wake; whether
    // they fitted.
    bool withinAllowance(std::size_t bytes);

    UnixSocket socket_;
    std::function<void(std::string_view)> onData_;
    std::function<void(const std::string&)> onEnded_;
    std::unique_ptr<loop::DescriptorWatcher> watcher_;
    double allowance_ = kLongestEventBurst;
    std::chrono::steady_clock::time_point refilledAt_ = std::chrono::steady_clock::now();
};

}  // namespace keyturn::platform::input_sources
