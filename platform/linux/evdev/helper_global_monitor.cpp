#include "platform/linux/evdev/helper_global_monitor.h"

#include <cerrno>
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

constexpr int kLongestEndMilliseconds = 1000;

class HelperMonitor : public MonitorHandle {
public:
    HelperMonitor(posix::SocketChild child, std::string helperPath, std::uint64_t eventMask,
                  MonitorHandler handler, HelperStarted started)
        : child_(child),
          helperPath_(std::move(helperPath)),
          eventMask_(eventMask),
          handler_(std::move(handler)),
          started_(std::move(started)),
          reader_([](bool inFront) {
              postNotice({inFront ? "log.globalMonitorResumed" : "log.globalMonitorPaused", {}});
          }),
          watcher_(std::make_unique<loop::DescriptorWatcher>(child_.socket, [this] {
              if (!readRecords()) {
                  helperEnded();
              }
          })) {}

    ~HelperMonitor() override {
        watcher_.reset();
        end();
    }
    HelperMonitor(const HelperMonitor&) = delete;
    HelperMonitor& operator=(const HelperMonitor&) = delete;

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
        const bool wasReady = reader_.ready();
        deliver(reader_.read(bytes, static_cast<std::size_t>(size)));
        if (!wasReady && reader_.ready()) {
            started_(true);
        }
        return true;
    }

    // Its keys will never be released now: they are let go here. One that ends before it
    // said it was ready refused to start.
    void helperEnded() {
        watcher_.reset();
        end();
        if (reader_.ready()) {
            postNotice({"log.keyHelperEnded", {helperPath_}});
        } else {
            started_(false);
        }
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
    HelperStarted started_;
    ModifierRecordReader reader_;
    std::unique_ptr<loop::DescriptorWatcher> watcher_;
};

}  // namespace

HelperGlobalMonitorService::HelperGlobalMonitorService(std::string helperPath,
                                                       HelperStarted started)
    : helperPath_(std::move(helperPath)), started_(std::move(started)) {}

std::unique_ptr<MonitorHandle> HelperGlobalMonitorService::addGlobalMonitor(
    std::uint64_t eventMask, MonitorHandler handler) {
    const auto child = posix::startWithSocket({helperPath_}, modkeys::kHelperSocket);
    if (!child) {
        return nullptr;
    }
    return std::make_unique<HelperMonitor>(*child, helperPath_, eventMask, std::move(handler),
                                           started_);
}

bool isInstalledHelper(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == 0 &&
           (status.st_mode & S_ISGID) != 0 && (status.st_mode & S_IXOTH) != 0;
}

}  // namespace keyturn::platform::evdev
