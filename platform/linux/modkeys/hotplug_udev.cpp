// Hot-plug news from udev, as it announces devices once their node is ready (with its owner,
// mode and seat set).

#include <libudev.h>

#include "platform/linux/evdev/device_seat.h"
#include "platform/linux/modkeys/hotplug.h"

namespace keyturn::platform::modkeys {

namespace {

class UdevHotplug : public Hotplug {
public:
    explicit UdevHotplug(std::string directory)
        : directory_(std::move(directory)), udev_(udev_new()) {
        monitor_ = udev_ ? udev_monitor_new_from_netlink(udev_, "udev") : nullptr;
        if (monitor_ &&
            (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "input", nullptr) < 0 ||
             udev_monitor_enable_receiving(monitor_) < 0)) {
            udev_monitor_unref(monitor_);
            monitor_ = nullptr;
        }
    }
    ~UdevHotplug() override {
        if (monitor_) {
            udev_monitor_unref(monitor_);
        }
        if (udev_) {
            udev_unref(udev_);
        }
    }
    UdevHotplug(const UdevHotplug&) = delete;
    UdevHotplug& operator=(const UdevHotplug&) = delete;

    bool receiving() const { return monitor_ != nullptr; }
    int descriptor() const override { return udev_monitor_get_fd(monitor_); }

    std::vector<DeviceChange> read() override {
        std::vector<DeviceChange> changes;
        while (udev_device* device = udev_monitor_receive_device(monitor_)) {
            const char* action = udev_device_get_action(device);
            const char* node = udev_device_get_devnode(device);
            if (action && node && isEventNode(directory_, node)) {
                const std::string_view what = action;
                if (what == "add" || what == "remove") {
                    changes.push_back({node, evdev::seatOf(device), what == "add"});
                }
            }
            udev_device_unref(device);
        }
        return changes;
    }

private:
    std::string directory_;
    udev* udev_;
    udev_monitor* monitor_ = nullptr;
};

}  // namespace

std::unique_ptr<Hotplug> Hotplug::watch(const std::string& directory) {
    auto hotplug = std::make_unique<UdevHotplug>(directory);
    return hotplug->receiving() ? std::move(hotplug) : nullptr;
}

}  // namespace keyturn::platform::modkeys
