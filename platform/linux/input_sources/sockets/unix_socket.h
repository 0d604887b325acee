#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/linux/input_sources/common/switch_budget.h"

namespace keyturn::platform::input_sources {

// The longest reply a compositor's socket may send; a longer one is refused unread, as it can
// only be a fault, and reading it would hold the event loop and memory.
inline constexpr std::size_t kLongestReplyBytes = 1024 * 1024;

// A reply read from a socket, or, when there is none, why in a few words.
struct SocketReply {
    std::optional<std::string> text;
    std::string failure;
};

// A connected Unix stream socket, closed with its owner. Every wait ends at the deadline the
// caller passes in, so a peer that stops answering never holds the caller longer than that;
// a deadline already passed fails at once, without connecting. After a failed call, failure()
// says why in a few words.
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
    // Everything up to the peer's end of stream, or none when the deadline passed first or the
    // peer sent more than kLongestReplyBytes.
    std::optional<std::string> readToEnd(Deadline deadline);
    // What is waiting now, at most `limit` bytes, without waiting; empty at the peer's end of
    // stream (and then peerClosed() says so).
    std::string readAvailable(std::size_t limit);
    bool peerClosed() const { return peerClosed_; }
    // Why the last call that failed did, e.g. "timed out" or "Connection refused".
    const std::string& failure() const { return failure_; }

private:
    // Waits until the socket is ready for the events or the deadline passed.
    bool waitFor(short events, Deadline deadline) const;
    // One recv of at most `most` bytes appended to bytes; its result.
    ssize_t receiveChunk(std::string& bytes, std::size_t most);
    // Records why a call failed (errno's text when the reason is empty); false.
    bool failed(const char* reason = nullptr);
    void close();

    int descriptor_ = -1;
    bool peerClosed_ = false;
    std::string failure_;
};

}  // namespace keyturn::platform::input_sources
