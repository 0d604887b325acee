#include "platform/linux/input_sources/sockets/unix_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace keyturn::platform::input_sources {

namespace {

bool wouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS || errno == EINTR;
}

}  // namespace

// Non-blocking from the start, so connecting to a listener whose queue is full waits for the
// deadline rather than for ever. An abstract name counts only its own bytes.
UnixSocket::UnixSocket(const std::string& path, Deadline deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        failed("no usable socket path");
        return;
    }
    if (millisecondsUntil(deadline) == 0) {
        failed("no time left");
        return;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    descriptor_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor_ < 0) {
        failed();
        return;
    }
    const auto length = static_cast<socklen_t>(
        path.front() == '\0' ? offsetof(sockaddr_un, sun_path) + path.size() : sizeof address);
    if (connect(descriptor_, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        return;
    }
    int error = errno;
    if (error == EINPROGRESS || error == EAGAIN) {
        socklen_t length = sizeof error;
        if (!waitFor(POLLOUT, deadline)) {
            error = ETIMEDOUT;
        } else if (getsockopt(descriptor_, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
                   error == 0) {
            return;
        }
    }
    errno = error;
    failed();
    close();
}

UnixSocket::~UnixSocket() {
    close();
}

UnixSocket::UnixSocket(UnixSocket&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      peerClosed_(other.peerClosed_),
      failure_(std::move(other.failure_)) {}

UnixSocket& UnixSocket::operator=(UnixSocket&& other) noexcept {
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        peerClosed_ = other.peerClosed_;
        failure_ = std::move(other.failure_);
    }
    return *this;
}

bool UnixSocket::failed(const char* reason) {
    failure_ = reason != nullptr ? reason : std::strerror(errno);
    return false;
}

void UnixSocket::close() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

bool UnixSocket::waitFor(short events, Deadline deadline) const {
    pollfd entry{descriptor_, events, 0};
    while (true) {
        const int ready = poll(&entry, 1, millisecondsUntil(deadline));
        if (ready > 0) {
            return true;
        }
        if (ready == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

bool UnixSocket::writeAll(std::string_view bytes, Deadline deadline) {
    while (connected() && !bytes.empty()) {
        const ssize_t written = send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (!wouldBlock() || !waitFor(POLLOUT, deadline)) {
            return failed();
        }
    }
    return bytes.empty();
}

std::optional<std::string> UnixSocket::readExactly(std::size_t count, Deadline deadline) {
    std::string bytes(count, '\0');
    std::size_t filled = 0;
    while (connected() && filled < count) {
        const ssize_t got = recv(descriptor_, bytes.data() + filled, count - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (got == 0) {
            failed("closed before the whole reply");
            return std::nullopt;
        } else if (!wouldBlock() || !waitFor(POLLIN, deadline)) {
            failed();
            return std::nullopt;
        }
    }
    return filled == count ? std::optional<std::string>(std::move(bytes)) : std::nullopt;
}

ssize_t UnixSocket::receiveChunk(std::string& bytes, std::size_t most) {
    char chunk[4096];
    const ssize_t got = recv(descriptor_, chunk, std::min(most, sizeof chunk), 0);
    if (got > 0) {
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return got;
}

// One byte more than allowed is read, to tell a reply of the longest size from a longer one.
std::optional<std::string> UnixSocket::readToEnd(Deadline deadline) {
    std::string bytes;
    while (connected() && bytes.size() <= kLongestReplyBytes) {
        const ssize_t got = receiveChunk(bytes, kLongestReplyBytes + 1 - bytes.size());
        if (got == 0) {
            return bytes;
        }
        if (got < 0 && (!wouldBlock() || !waitFor(POLLIN, deadline))) {
            failed();
            return std::nullopt;
        }
    }
    failed(bytes.size() > kLongestReplyBytes ? "reply longer than 1 MiB, refused"
                                             : "not connected");
    return std::nullopt;
}

std::string UnixSocket::readAvailable(std::size_t limit) {
    std::string bytes;
    while (connected() && bytes.size() < limit) {
        const ssize_t got = receiveChunk(bytes, limit - bytes.size());
        if (got > 0) {
            continue;
        }
        peerClosed_ = got == 0 || !wouldBlock();
        break;
    }
    return bytes;
}

}  // namespace keyturn::platform::input_sources
