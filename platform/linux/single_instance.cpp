#include "platform/linux/single_instance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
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

}  // namespace keyturn::platform
