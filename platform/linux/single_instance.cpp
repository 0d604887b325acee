#include "platform/linux/single_instance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

}  // namespace keyturn::platform
