#include "platform/linux/single_instance.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace keyturn::platform {

namespace {

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

// A display name such as "host/unix:0" or "/tmp/launch/org.x:0" must stay one file name.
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

}  // namespace

std::string singleInstanceLockPath(const std::optional<std::string>& runtimeDirectory,
                                   unsigned userId, const std::optional<std::string>& display) {
    std::string directory = runtimeDirectory.value_or("");
    if (directory.empty()) {
        directory = "/tmp";
    }
    if (directory.back() != '/') {
        directory += '/';
    }
    const std::string shownOn = display && !display->empty() ? fileNamePart(*display) : "none";
    return directory + "orvane-keyturn-" + std::to_string(userId) + "-" + shownOn + ".lock";
}

std::string singleInstanceLockPath() {
    return singleInstanceLockPath(environmentValue("XDG_RUNTIME_DIR"), getuid(),
                                  environmentValue("DISPLAY"));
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
