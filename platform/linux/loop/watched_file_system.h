#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/loop/descriptor_watcher.h"
#include "platform/linux/posix/posix_file_system.h"

namespace keyturn::platform::loop {

// The real file system with change notices: watched directories go to one inotify
// descriptor, which the Qt event loop reads whenever the kernel has news; each batch of news
// grows the change count. Without inotify nothing is watched and there is no count.
class WatchedFileSystem : public posix::PosixFileSystem {
public:
    WatchedFileSystem();
    ~WatchedFileSystem() override;
    WatchedFileSystem(const WatchedFileSystem&) = delete;
    WatchedFileSystem& operator=(const WatchedFileSystem&) = delete;

    bool watchDirectory(const std::string& path) override;
    std::optional<std::uint64_t> changeCount() override;

private:
    void readNotices();

    int descriptor_ = -1;
    std::uint64_t changes_ = 0;
    std::unique_ptr<DescriptorWatcher> watcher_;
};

}  // namespace keyturn::platform::loop
