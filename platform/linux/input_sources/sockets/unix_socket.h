#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace keyturn::platform::input_sources {

using Deadline = std::chrono::steady_clock::time_point;

// A connected Unix stream socket, closed with its owner. Every wait ends at the deadline the
// caller passes in, so a peer that stops answering never holds the caller longer than that.
class UnixSocket {
public:
    // Connects to the socket at the path (a leading NUL: an abstract name); connected() tells
    // whether that worked.
    UnixSocket(const std::string& path, Deadline deadline);
    ~UnixSocket();
    UnixSocket(UnixSocket&& other) noexcept;
    UnixSocket& operator=(UnixSocket&& other) noexcept;
    UnixSocket(const UnixSocket&) = delete;
    UnixSocket& operator=(const UnixSocket&) = delete;

    bool connected() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }

    bool writeAll(std::string_view bytes, Deadline deadline);
    // Exactly `count` bytes, or none when the peer closed or the deadline passed first.
    std::optional<std::string> readExactly(std::size_t count, Deadline deadline);
    // Everything up to the peer's end of stream, or none when the deadline passed first.
    std::optional<std::string> readToEnd(Deadline deadline);
    // Whatever is waiting now, without waiting; empty at the peer's end of stream (and then
    // peerClosed() says so).
    std::string readAvailable();
    bool peerClosed() const { return peerClosed_; }

private:
    // Waits until the socket is ready for the events or the deadline passed.
    bool waitFor(short events, Deadline deadline) const;
    // One recv appended to bytes; its result.
    ssize_t receiveChunk(std::string& bytes);
    void close();

    int descriptor_ = -1;
    bool peerClosed_ = false;
};

}  // namespace keyturn::platform::input_sources
