#include "platform/linux/input_sources/sockets/socket_event_stream.h"

#include <utility>

#include "platform/linux/loop/descriptor_watcher.h"

namespace keyturn::platform::input_sources {

SocketEventStream::SocketEventStream(UnixSocket socket,
                                     std::function<void(std::string_view)> onData,
                                     std::function<void()> onClosed)
    : socket_(std::move(socket)), onData_(std::move(onData)), onClosed_(std::move(onClosed)) {
    watcher_ =
        std::make_unique<loop::DescriptorWatcher>(socket_.descriptor(), [this] { readWaiting(); });
}

SocketEventStream::~SocketEventStream() = default;

// Nothing of this object is touched after a callback: it may have destroyed the stream.
void SocketEventStream::readWaiting() {
    const std::string bytes = socket_.readAvailable();
    if (socket_.peerClosed()) {
        auto onClosed = onClosed_;
        if (!bytes.empty()) {
            onData_(bytes);
        }
        onClosed();
        return;
    }
    if (!bytes.empty()) {
        onData_(bytes);
    }
}

}  // namespace keyturn::platform::input_sources
