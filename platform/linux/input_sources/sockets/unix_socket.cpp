#include "platform/linux/input_sources/sockets/unix_socket.h"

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

int millisecondsUntil(Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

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
        return;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    descriptor_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor_ < 0) {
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
        if (waitFor(POLLOUT, deadline) &&
            getsockopt(descriptor_, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
            return;
        }
    }
    close();
}

UnixSocket::~UnixSocket() {
    close();
}

UnixSocket::UnixSocket(UnixSocket&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), peerClosed_(other.peerClosed_) {}

UnixSocket& UnixSocket::operator=(UnixSocket&& other) noexcept {
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        peerClosed_ = other.peerClosed_;
    }
    return *this;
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
        if (ready == 0 || errno != EINTR) {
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
            return false;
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
        } else if (got == 0 || !wouldBlock() || !waitFor(POLLIN, deadline)) {
            return std::nullopt;
        }
    }
    return filled == count ? std::optional<std::string>(std::move(bytes)) : std::nullopt;
}

ssize_t UnixSocket::receiveChunk(std::string& bytes) {
    char chunk[4096];
    const ssize_t got = recv(descriptor_, chunk, sizeof chunk, 0);
    if (got > 0) {
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return got;
}

std::optional<std::string> UnixSocket::readToEnd(Deadline deadline) {
    std::string bytes;
    while (connected()) {
        const ssize_t got = receiveChunk(bytes);
        if (got > 0) {
            continue;
        }
        if (got == 0) {
            return bytes;
        }
        if (!wouldBlock() || !waitFor(POLLIN, deadline)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string UnixSocket::readAvailable() {
    std::string bytes;
    while (connected()) {
        const ssize_t got = receiveChunk(bytes);
        if (got > 0) {
            continue;
        }
        peerClosed_ = got == 0 || !wouldBlock();
        break;
    }
    return bytes;
}

}  // namespace keyturn::platform::input_sources
