#include "platform/linux/loop/watched_file_system.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace keyturn::platform::loop {

namespace {

// Whatever can make another file stand at a path inside the directory, or take the
// directory away.
constexpr std::uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF |
                                   IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

WatchedFileSystem::WatchedFileSystem() : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (descriptor_ >= 0) {
        watcher_ = std::make_unique<DescriptorWatcher>(descriptor_, [this] { readNotices(); });
    }
}

WatchedFileSystem::~WatchedFileSystem() {
    watcher_.reset();
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

bool WatchedFileSystem::watchDirectory(const std::string& path) {
    return descriptor_ >= 0 && inotify_add_watch(descriptor_, path.c_str(), kChanges) >= 0;
}

std::optional<std::uint64_t> WatchedFileSystem::changeCount() {
    if (descriptor_ < 0) {
        return std::nullopt;
    }
    return changes_;
}

// The notices only say that something changed; what changed is looked at again by whoever
// kept something. An overflow of the kernel's queue arrives as a notice too.
void WatchedFileSystem::readNotices() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = read(descriptor_, buffer, sizeof buffer);
        if (n > 0 || (n < 0 && errno == EINTR)) {
            continue;
        }
        break;
    }
    ++changes_;
}

}  // namespace keyturn::platform::loop
