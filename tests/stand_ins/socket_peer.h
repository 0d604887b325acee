#pragma once

// A Unix socket server for tests, standing in for a service's socket: each connection it
// accepts is handed to the test's function on a thread of its own, and stays open until the
// peer is destroyed, so a function that writes nothing makes a silent service.

#include <atomic>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace keyturn::testing {

class SocketPeer {
public:
    // A function that serves one connection; `stopping` says the peer is being destroyed.
    using Serve = std::function<void(int connection, const std::atomic<bool>& stopping)>;

    SocketPeer(std::string path, Serve serve) : path_(std::move(path)), serve_(std::move(serve)) {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.copy(address.sun_path, sizeof address.sun_path - 1);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 8);
        thread_ = std::thread([this] { acceptAll(); });
    }
    ~SocketPeer() {
        stopping_ = true;
        thread_.join();
        for (std::thread& server : servers_) {
            server.join();
        }
        for (int connection : connections_) {
            close(connection);
        }
        close(listener_);
        unlink(path_.c_str());
    }

    const std::string& path() const { return path_; }
    // The connections accepted so far.
    std::size_t connectionCount() {
        const std::lock_guard lock(mutex_);
        return connections_.size();
    }
    // Writes to the connection accepted index-th, from the test's thread.
    void send(std::size_t index, std::string_view bytes) {
        const std::lock_guard lock(mutex_);
        (void)!::send(connections_.at(index), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    // Reads what a request brought, at most `most` bytes; empty when the other end closed.
    static std::string readRequest(int connection, std::size_t most = 4096) {
        std::string bytes(most, '\0');
        const ssize_t got = recv(connection, bytes.data(), most, 0);
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return bytes;
    }

    // Writes the chunk again and again until the other end hangs up (true) or the peer stops.
    static bool writeUntilHungUp(int connection, std::string_view chunk,
                                 const std::atomic<bool>& stopping) {
        while (!stopping) {
            pollfd entry{connection, POLLOUT, 0};
            if (poll(&entry, 1, 20) <= 0) {
                continue;
            }
            if (::send(connection, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
                errno != EAGAIN) {
                return true;
            }
        }
        return false;
    }

private:
    void acceptAll() {
        while (!stopping_) {
            pollfd entry{listener_, POLLIN, 0};
            if (poll(&entry, 1, 20) <= 0) {
                continue;
            }
            const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const std::lock_guard lock(mutex_);
            connections_.push_back(connection);
            servers_.emplace_back([this, connection] { serve_(connection, stopping_); });
        }
    }

    std::string path_;
    Serve serve_;
    int listener_ = -1;
    std::mutex mutex_;
    std::vector<int> connections_;
    std::atomic<bool> stopping_ = false;
    std::vector<std::thread> servers_;
    std::thread thread_;
};

}  // namespace keyturn::testing
