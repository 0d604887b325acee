#include "platform/linux/evdev/evdev_global_monitor.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <libevdev/libevdev.h>
#include <libudev.h>
#include <map>
#include <unistd.h>

#include "platform/linux/evdev/evdev_decoder.h"
#include "platform/linux/keys/keyboard_state.h"
#include "platform/linux/loop/descriptor_watcher.h"

namespace keyturn::platform::evdev {

namespace {

bool isKeyboard(const libevdev* device) {
    const auto hasKey = [device](unsigned code) {
        return libevdev_has_event_code(device, EV_KEY, code) == 1;
    };
    if (hasKey(KEY_A) || hasKey(KEY_Z)) {
        return true;
    }
    for (unsigned code = KEY_ESC; code < BTN_MISC; ++code) {
        if (keys::isModifierKey(code) && hasKey(code)) {
            return true;
        }
    }
    return false;
}

// One opened keyboard: its descriptor, its libevdev reader and the watcher of the descriptor.
class Keyboard {
public:
    Keyboard(int descriptor, libevdev* device) : descriptor_(descriptor), device_(device) {}
    ~Keyboard() {
        watcher_.reset();
        libevdev_free(device_);
        close(descriptor_);
    }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Opens the device at path when it is a keyboard that can be read.
    static std::unique_ptr<Keyboard> open(const std::string& path) {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) {
            return nullptr;
        }
        libevdev* device = nullptr;
        if (libevdev_new_from_fd(descriptor, &device) != 0) {
            close(descriptor);
            return nullptr;
        }
        auto keyboard = std::make_unique<Keyboard>(descriptor, device);
        return isKeyboard(device) ? std::move(keyboard) : nullptr;
    }

    void watch(std::function<void()> onReadable) {
        watcher_ = std::make_unique<loop::DescriptorWatcher>(descriptor_, std::move(onReadable));
    }

    libevdev* device() const { return device_; }

private:
    int descriptor_;
    libevdev* device_;
    std::unique_ptr<loop::DescriptorWatcher> watcher_;
};

class EvdevMonitor : public MonitorHandle {
public:
    EvdevMonitor(std::string inputDirectory, std::uint64_t eventMask, MonitorHandler handler)
        : inputDirectory_(std::move(inputDirectory)),
          eventMask_(eventMask),
          handler_(std::move(handler)) {}

    ~EvdevMonitor() override {
        hotplugWatcher_.reset();
        keyboards_.clear();
        if (udevMonitor_) {
            udev_monitor_unref(udevMonitor_);
        }
        if (udev_) {
            udev_unref(udev_);
        }
    }

    void addPresentKeyboards() {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(inputDirectory_, error)) {
            if (entry.path().filename().string().starts_with("event")) {
                addKeyboard(entry.path().string());
            }
        }
    }

    bool hasKeyboards() const { return !keyboards_.empty(); }

    // Without udev (a container, say) the keyboards present now are all there will be.
    void watchHotplug() {
        udev_ = udev_new();
        udevMonitor_ = udev_ ? udev_monitor_new_from_netlink(udev_, "udev") : nullptr;
        if (!udevMonitor_ ||
            udev_monitor_filter_add_match_subsystem_devtype(udevMonitor_, "input", nullptr) < 0 ||
            udev_monitor_enable_receiving(udevMonitor_) < 0) {
            return;
        }
        hotplugWatcher_ = std::make_unique<loop::DescriptorWatcher>(
            udev_monitor_get_fd(udevMonitor_), [this] { readHotplug(); });
    }

private:
    void addKeyboard(const std::string& path) {
        auto keyboard = Keyboard::open(path);
        if (!keyboard) {
            return;
        }
        if (libevdev_has_event_code(keyboard->device(), EV_LED, LED_CAPSL) == 1) {
            decoder_.setCapsLocked(
                libevdev_get_event_value(keyboard->device(), EV_LED, LED_CAPSL) != 0);
        }
        keyboard->watch([this, path] { readKeyboard(path); });
        keyboards_[path] = std::move(keyboard);
    }

    void readHotplug() {
        while (udev_device* device = udev_monitor_receive_device(udevMonitor_)) {
            const char* action = udev_device_get_action(device);
            const char* node = udev_device_get_devnode(device);
            if (action && node && isEventNode(node)) {
                const std::string_view what = action;
                if (what == "add") {
                    addKeyboard(node);
                } else if (what == "remove") {
                    keyboards_.erase(node);
                }
            }
            udev_device_unref(device);
        }
    }

    bool isEventNode(const std::filesystem::path& node) const {
        return node.parent_path() == inputDirectory_ &&
               node.filename().string().starts_with("event");
    }

    // Reads until the device has nothing more. After a dropped-events notice libevdev replays
    // the changes that were lost, so the key state stays true. A device that fails (unplugged)
    // is dropped.
    void readKeyboard(const std::string& path) {
        const auto found = keyboards_.find(path);
        if (found == keyboards_.end()) {
            return;
        }
        libevdev* device = found->second->device();
        unsigned mode = LIBEVDEV_READ_FLAG_NORMAL;
        for (;;) {
            input_event event{};
            const int status = libevdev_next_event(device, mode, &event);
            if (status == LIBEVDEV_READ_STATUS_SUCCESS || status == LIBEVDEV_READ_STATUS_SYNC) {
                if (status == LIBEVDEV_READ_STATUS_SYNC) {
                    mode = LIBEVDEV_READ_FLAG_SYNC;
                }
                deliver(event);
            } else if (status == -EAGAIN && mode == LIBEVDEV_READ_FLAG_SYNC) {
                mode = LIBEVDEV_READ_FLAG_NORMAL;
            } else {
                if (status != -EAGAIN) {
                    keyboards_.erase(found);
                }
                return;
            }
        }
    }

    void deliver(const input_event& event) {
        const auto monitorEvent = decoder_.decode(event);
        if (monitorEvent && keys::inEventMask(eventMask_, monitorEvent->type)) {
            handler_(*monitorEvent);
        }
    }

    std::string inputDirectory_;
    std::uint64_t eventMask_;
    MonitorHandler handler_;
    EvdevDecoder decoder_;
    std::map<std::string, std::unique_ptr<Keyboard>> keyboards_;
    udev* udev_ = nullptr;
    udev_monitor* udevMonitor_ = nullptr;
    std::unique_ptr<loop::DescriptorWatcher> hotplugWatcher_;
};

}  // namespace

EvdevGlobalMonitorService::EvdevGlobalMonitorService(std::string inputDirectory)
    : inputDirectory_(std::move(inputDirectory)) {}

std::unique_ptr<MonitorHandle> EvdevGlobalMonitorService::addGlobalMonitor(std::uint64_t eventMask,
                                                                           MonitorHandler handler) {
    auto monitor = std::make_unique<EvdevMonitor>(inputDirectory_, eventMask, std::move(handler));
    monitor->addPresentKeyboards();
    if (!monitor->hasKeyboards()) {
        return nullptr;
    }
    monitor->watchHotplug();
    return monitor;
}

}  // namespace keyturn::platform::evdev
