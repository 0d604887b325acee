// The test build's hot-plug news: FIFOs made in (or moved into) the device directory and
// removed from it, seen with inotify. The default seat is theirs.

#include <climits>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/linux/evdev/login_session.h"
#include "platform/linux/modkeys/hotplug.h"

namespace keyturn::platform::modkeys {

namespace {

class DirectoryHotplug : public Hotplug {
public:
    explicit DirectoryHotplug(std::string directory)
        : directory_(std::move(directory)), descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (descriptor_ >= 0 &&
            inotify_add_watch(descriptor_, directory_.c_str(),
                              IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM) < 0) {
            ::close(descriptor_);
            descriptor_ = -1;
        }
    }
    ~DirectoryHotplug() override {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    DirectoryHotplug(const DirectoryHotplug&) = delete;
    DirectoryHotplug& operator=(const DirectoryHotplug&) = delete;

    bool receiving() const { return descriptor_ >= 0; }
    int descriptor() const override { return descriptor_; }

    std::vector<DeviceChange> read() override {
        std::vector<DeviceChange> changes;
        alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
        for (ssize_t size; (size = ::read(descriptor_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string node = directory_ + "/" + (event->len ? event->name : "");
                if (isEventNode(directory_, node)) {
                    changes.push_back({node, evdev::kDefaultSeat,
                                       (event->mask & (IN_CREATE | IN_MOVED_TO)) != 0});
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return changes;
    }

private:
    std::string directory_;
    int descriptor_;
};

}  // namespace

std::unique_ptr<Hotplug> Hotplug::watch(const std::string& directory) {
    auto hotplug = std::make_unique<DirectoryHotplug>(directory);
    return hotplug->receiving() ? std::move(hotplug) : nullptr;
}

}  // namespace keyturn::platform::modkeys
