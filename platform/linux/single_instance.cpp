#include "platform/linux/single_instance.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace keyturn::platform {

namespace {

// A server name such as "/tmp/.X11-unix/X0" must stay one file name.
std::string fileNamePart(std::string text) {
    for (char& c : text) {
        if (c == '/') {
            c = '_';
        }
    }
    return text;
}

std::string doorbellPath(const std::string& lockPath) {
    return lockPath + ".door";
}

// The socket address of path; none when the path does not fit.
std::optional<sockaddr_un> socketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

int unixSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

bool isPrivateDirectoryOf(const std::string& path, unsigned userId) {
    struct stat status {};
    return !path.empty() && path.front() == '/' && ::lstat(path.c_str(), &status) == 0 &&
           S_ISDIR(status.st_mode) && status.st_uid == userId && (status.st_mode & 022) == 0;
}

}  // namespace

std::string singleInstanceLockPath(const std::string& directory, unsigned userId,
                                   const std::string& server) {
    std::string path = directory;
    if (path.back() != '/') {
        path += '/';
    }
    const std::string shownOn = server.empty() ? "none" : fileNamePart(server);
    return path + "orvane-keyturn-" + std::to_string(userId) + "-" + shownOn + ".lock";
}

std::optional<std::string> userPrivateDirectory(const std::vector<std::string>& candidates,
                                                const std::string& fallback, unsigned userId) {
    for (const std::string& candidate : candidates) {
        if (isPrivateDirectoryOf(candidate, userId)) {
            return candidate;
        }
    }
    ::mkdir(fallback.c_str(), 0700);
    if (isPrivateDirectoryOf(fallback, userId)) {
        return fallback;
    }
    return std::nullopt;
}

std::optional<std::string> singleInstanceLockPath(const std::string& server) {
    const unsigned userId = getuid();
    std::vector<std::string> candidates;
    if (const char* runtimeDirectory = std::getenv("XDG_RUNTIME_DIR")) {
        candidates.emplace_back(runtimeDirectory);
    }
    candidates.push_back("/run/user/" + std::to_string(userId));
    const auto directory =
        userPrivateDirectory(candidates, "/tmp/orvane-keyturn-" + std::to_string(userId), userId);
    if (!directory) {
        return std::nullopt;
    }
    return singleInstanceLockPath(*directory, userId, server);
}

SingleInstanceLock::SingleInstanceLock(const std::string& path) {
    // O_NOFOLLOW: in /tmp another user could have planted a link under the name.
    descriptor_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor_ < 0) {
        return;
    }
    if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::acquired;
    } else if (errno == EWOULDBLOCK) {
        state_ = State::heldElsewhere;
    }
}

SingleInstanceLock::~SingleInstanceLock() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

InstanceDoorbell::InstanceDoorbell(const std::string& lockPath, std::function<void()> rung)
    : path_(doorbellPath(lockPath)), rung_(std::move(rung)) {
    const auto address = socketAddress(path_);
    if (!address) {
        return;
    }
    descriptor_ = unixSocket();
    if (descriptor_ < 0) {
        return;
    }
    // A socket left by an instance that died: the lock is ours, so the name is too.
    ::unlink(path_.c_str());
    if (::bind(descriptor_, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
        ::listen(descriptor_, 4) != 0) {
        ::close(descriptor_);
        descriptor_ = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { answer(); });
}

InstanceDoorbell::~InstanceDoorbell() {
    notifier_.reset();
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        ::unlink(path_.c_str());
    }
}

void InstanceDoorbell::answer() {
    const int visitor = ::accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC);
    if (visitor < 0) {
        return;
    }
    ::close(visitor);
    rung_();
}

bool ringRunningInstance(const std::string& lockPath) {
    const auto address = socketAddress(doorbellPath(lockPath));
    const int descriptor = address ? unixSocket() : -1;
    if (descriptor < 0) {
        return false;
    }
    const bool answered =
        ::connect(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0;
    ::close(descriptor);
    return answered;
}

}  // namespace keyturn::platform
