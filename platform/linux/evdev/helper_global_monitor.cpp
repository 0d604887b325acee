#include "platform/linux/evdev/helper_global_monitor.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/api/notices.h"
#include "platform/linux/evdev/modifier_record_reader.h"
#include "platform/linux/keys/keyboard_state.h"
#include "platform/linux/loop/descriptor_watcher.h"
#include "platform/linux/modkeys/modifier_record.h"
#include "platform/linux/posix/socket_child.h"

namespace keyturn::platform::evdev {

namespace {

constexpr int kLongestStartMilliseconds = 1000;
constexpr int kLongestEndMilliseconds = 1000;

class HelperMonitor : public MonitorHandle {
public:
    HelperMonitor(posix::SocketChild child, std::string helperPath, std::uint64_t eventMask,
                  MonitorHandler handler)
        : child_(child),
          helperPath_(std::move(helperPath)),
          eventMask_(eventMask),
          handler_(std::move(handler)),
          reader_([](bool inFront) {
              postNotice({inFront ? "log.globalMonitorResumed" : "log.globalMonitorPaused", {}});
          }) {}

    ~HelperMonitor() override {
        watcher_.reset();
        end();
    }
    HelperMonitor(const HelperMonitor&) = delete;
    HelperMonitor& operator=(const HelperMonitor&) = delete;

    // Reads until the helper says it is ready; false when it ends or stays silent first.
    bool waitUntilReady() {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(kLongestStartMilliseconds);
        while (!reader_.ready()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd ready{child_.socket, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) == 0 ||
                !readRecords()) {
                return false;
            }
        }
        watcher_ = std::make_unique<loop::DescriptorWatcher>(child_.socket, [this] {
            if (!readRecords()) {
                helperEnded();
            }
        });
        return true;
    }

private:
    // Whether the helper is still there.
    bool readRecords() {
        std::uint8_t bytes[256];
        const ssize_t size = ::read(child_.socket, bytes, sizeof bytes);
        if (size < 0 && (errno == EINTR || errno == EAGAIN)) {
            return true;
        }
        if (size <= 0) {
            return false;
        }
        deliver(reader_.read(bytes, static_cast<std::size_t>(size)));
        return true;
    }

    // Its keys will never be released now: they are let go here.
    void helperEnded() {
        watcher_.reset();
        end();
        postNotice({"log.keyHelperEnded", {helperPath_}});
        deliver(reader_.releaseAll());
    }

    void end() {
        if (child_.socket >= 0) {
            ::close(child_.socket);
            child_.socket = -1;
            posix::endChild(child_.pid, kLongestEndMilliseconds);
        }
    }

    void deliver(const std::vector<MonitorEvent>& events) {
        for (const MonitorEvent& event : events) {
            if (keys::inEventMask(eventMask_, event.type)) {
                handler_(event);
            }
        }
    }

    posix::SocketChild child_;
    std::string helperPath_;
    std::uint64_t eventMask_;
    MonitorHandler handler_;
    ModifierRecordReader reader_;
    std::unique_ptr<loop::DescriptorWatcher> watcher_;
};

}  // namespace

HelperGlobalMonitorService::HelperGlobalMonitorService(std::string helperPath)
    : helperPath_(std::move(helperPath)) {}

std::unique_ptr<MonitorHandle> HelperGlobalMonitorService::addGlobalMonitor(
    std::uint64_t eventMask, MonitorHandler handler) {
    const auto child = posix::startWithSocket({helperPath_}, modkeys::kHelperSocket);
    if (!child) {
        return nullptr;
    }
    auto monitor =
        std::make_unique<HelperMonitor>(*child, helperPath_, eventMask, std::move(handler));
    return monitor->waitUntilReady() ? std::move(monitor) : nullptr;
}

bool isInstalledHelper(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == 0 &&
           (status.st_mode & S_ISGID) != 0 && (status.st_mode & S_IXOTH) != 0;
}

}  // namespace keyturn::platform::evdev
