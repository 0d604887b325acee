#include "platform/linux/input_sources/sockets/socket_event_stream.h"

#include <algorithm>
#include <utility>

#include "platform/linux/loop/descriptor_watcher.h"

namespace keyturn::platform::input_sources {

SocketEventStream::SocketEventStream(UnixSocket socket,
                                     std::function<void(std::string_view)> onData,
                                     std::function<void(const std::string&)> onEnded)
    : socket_(std::move(socket)), onData_(std::move(onData)), onEnded_(std::move(onEnded)) {
    watcher_ =
        std::make_unique<loop::DescriptorWatcher>(socket_.descriptor(), [this] { readWaiting(); });
}

SocketEventStream::~SocketEventStream() = default;

bool SocketEventStream::withinAllowance(std::size_t bytes) {
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::duration<double> elapsed = now - refilledAt_;
    refilledAt_ = now;
    allowance_ = std::min(static_cast<double>(kLongestEventBurst),
                          allowance_ + elapsed.count() * kEventBytesPerSecond);
    allowance_ -= static_cast<double>(bytes);
    return allowance_ >= 0;
}

// Nothing of this object is touched after a callback: it may have destroyed the stream. A
// flood's bytes are not handed on: they are the service's fault, not its events.
void SocketEventStream::readWaiting() {
    const std::string bytes = socket_.readAvailable(kMostEventBytesPerWake);
    const auto onEnded = onEnded_;
    if (!withinAllowance(bytes.size())) {
        onEnded("more events than a service sends, the connection is dropped");
        return;
    }
    if (socket_.peerClosed()) {
        if (!bytes.empty()) {
            onData_(bytes);
        }
        onEnded("closed by the service");
        return;
    }
    if (!bytes.empty()) {
        onData_(bytes);
    }
}

}  // namespace keyturn::platform::input_sources
