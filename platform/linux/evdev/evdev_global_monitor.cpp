#include "platform/linux/evdev/evdev_global_monitor.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <libevdev/libevdev.h>
#include <libudev.h>
#include <map>
#include <unistd.h>

#include "platform/api/notices.h"
#include "platform/linux/evdev/device_seat.h"
#include "platform/linux/evdev/evdev_decoder.h"
#include "platform/linux/keys/keyboard_state.h"
#include "platform/linux/loop/descriptor_watcher.h"

namespace keyturn::platform::evdev {

namespace {

bool isKeyboard(const libevdev* device) {
    return keys::looksLikeKeyboard(
        [device](unsigned code) { return libevdev_has_event_code(device, EV_KEY, code) == 1; });
}

// One opened keyboard: its descriptor, its libevdev reader and the watcher of the descriptor.
class Keyboard {
public:
    Keyboard(KeyboardId id, int descriptor, libevdev* device)
        : id_(id), descriptor_(descriptor), device_(device) {}
    ~Keyboard() {
        watcher_.reset();
        libevdev_free(device_);
        close(descriptor_);
    }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    enum class Refusal { none, notAKeyboard, notPermitted };

    // Opens the device at path when it is a keyboard that can be read; else says why not.
    static std::unique_ptr<Keyboard> open(KeyboardId id, const std::string& path,
                                          Refusal& refusal) {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) {
            const bool denied = errno == EACCES || errno == EPERM;
            refusal = denied ? Refusal::notPermitted : Refusal::notAKeyboard;
            return nullptr;
        }
        libevdev* device = nullptr;
        if (libevdev_new_from_fd(descriptor, &device) != 0) {
            close(descriptor);
            refusal = Refusal::notAKeyboard;
            return nullptr;
        }
        auto keyboard = std::make_unique<Keyboard>(id, descriptor, device);
        refusal = isKeyboard(device) ? Refusal::none : Refusal::notAKeyboard;
        return refusal == Refusal::none ? std::move(keyboard) : nullptr;
    }

    void watch(std::function<void()> onReadable) {
        watcher_ = std::make_unique<loop::DescriptorWatcher>(descriptor_, std::move(onReadable));
    }

    KeyboardId id() const { return id_; }
    libevdev* device() const { return device_; }

private:
    KeyboardId id_;
    int descriptor_;
    libevdev* device_;
    std::unique_ptr<loop::DescriptorWatcher> watcher_;
};

class EvdevMonitor : public MonitorHandle {
public:
    EvdevMonitor(LoginSession* session, std::string inputDirectory, std::uint64_t eventMask,
                 MonitorHandler handler)
        : session_(session),
          inputDirectory_(std::move(inputDirectory)),
          eventMask_(eventMask),
          handler_(std::move(handler)),
          udev_(udev_new()) {
        if (session_) {
            session_->watchActive([this](bool active) { activeChanged(active); });
        }
    }

    ~EvdevMonitor() override {
        if (session_) {
            session_->watchActive({});
        }
        hotplugWatcher_.reset();
        keyboards_.clear();
        if (udevMonitor_) {
            udev_monitor_unref(udevMonitor_);
        }
        if (udev_) {
            udev_unref(udev_);
        }
    }

    // Whether some event device could not be opened for lack of permission.
    bool addPresentKeyboards() {
        bool refused = false;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(inputDirectory_, error)) {
            if (entry.path().filename().string().starts_with("event")) {
                const std::string path = entry.path().string();
                refused |=
                    addKeyboard(path, seatOfNode(udev_, path)) == Keyboard::Refusal::notPermitted;
            }
        }
        return refused;
    }

    bool hasKeyboards() const { return !keyboards_.empty(); }
    bool watchesHotplug() const { return hotplugWatcher_ != nullptr; }

    // Without udev (a container, say) the keyboards present now are all there will be.
    void watchHotplug() {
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
    bool active() const { return session_ == nullptr || session_->isActive(); }

    Keyboard::Refusal addKeyboard(const std::string& path, const std::string& seat) {
        if (keyboards_.contains(path) || (session_ && seat != session_->seat())) {
            return Keyboard::Refusal::none;
        }
        Keyboard::Refusal refusal = Keyboard::Refusal::none;
        auto keyboard = Keyboard::open(nextKeyboardId_++, path, refusal);
        if (!keyboard) {
            return refusal;
        }
        if (libevdev_has_event_code(keyboard->device(), EV_LED, LED_CAPSL) == 1) {
            decoder_.setCapsLocked(
                libevdev_get_event_value(keyboard->device(), EV_LED, LED_CAPSL) != 0);
        }
        keyboard->watch([this, path] { readKeyboard(path); });
        keyboards_[path] = std::move(keyboard);
        return Keyboard::Refusal::none;
    }

    // The keys it held are let go: their releases will never come.
    void removeKeyboard(const std::string& path) {
        const auto found = keyboards_.find(path);
        if (found == keyboards_.end()) {
            return;
        }
        const KeyboardId id = found->second->id();
        keyboards_.erase(found);
        deliver(decoder_.releaseKeyboard(id));
    }

    void activeChanged(bool active) {
        postNotice({active ? "log.globalMonitorResumed" : "log.globalMonitorPaused", {}});
        if (!active) {
            deliver(decoder_.releaseAll());
        }
    }

    void readHotplug() {
        while (udev_device* device = udev_monitor_receive_device(udevMonitor_)) {
            const char* action = udev_device_get_action(device);
            const char* node = udev_device_get_devnode(device);
            if (action && node && isEventNode(node)) {
                const std::string_view what = action;
                if (what == "add") {
                    addKeyboard(node, seatOf(device));
                } else if (what == "remove") {
                    removeKeyboard(node);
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
    // is dropped. While the session is not in front the events are read and let go.
    void readKeyboard(const std::string& path) {
        const auto found = keyboards_.find(path);
        if (found == keyboards_.end()) {
            return;
        }
        libevdev* device = found->second->device();
        const KeyboardId id = found->second->id();
        unsigned mode = LIBEVDEV_READ_FLAG_NORMAL;
        for (;;) {
            input_event event{};
            const int status = libevdev_next_event(device, mode, &event);
            if (status == LIBEVDEV_READ_STATUS_SUCCESS || status == LIBEVDEV_READ_STATUS_SYNC) {
                if (status == LIBEVDEV_READ_STATUS_SYNC) {
                    mode = LIBEVDEV_READ_FLAG_SYNC;
                }
                if (active()) {
                    deliver(decoder_.decode(id, event));
                }
            } else if (status == -EAGAIN && mode == LIBEVDEV_READ_FLAG_SYNC) {
                mode = LIBEVDEV_READ_FLAG_NORMAL;
            } else {
                if (status != -EAGAIN) {
                    removeKeyboard(path);
                }
                return;
            }
        }
    }

    void deliver(const std::optional<MonitorEvent>& event) {
        if (event && keys::inEventMask(eventMask_, event->type)) {
            handler_(*event);
        }
    }

    void deliver(const std::vector<MonitorEvent>& events) {
        for (const MonitorEvent& event : events) {
            deliver(std::optional<MonitorEvent>(event));
        }
    }

    LoginSession* session_;
    std::string inputDirectory_;
    std::uint64_t eventMask_;
    MonitorHandler handler_;
    EvdevDecoder decoder_;
    KeyboardId nextKeyboardId_ = 1;
    std::map<std::string, std::unique_ptr<Keyboard>> keyboards_;
    udev* udev_ = nullptr;
    udev_monitor* udevMonitor_ = nullptr;
    std::unique_ptr<loop::DescriptorWatcher> hotplugWatcher_;
};

}  // namespace

EvdevGlobalMonitorService::EvdevGlobalMonitorService(LoginSession* session,
                                                     std::string inputDirectory)
    : session_(session), inputDirectory_(std::move(inputDirectory)) {}

// Hot-plug is watched before the directory is read, so a keyboard that comes in between is
// not missed.
std::unique_ptr<MonitorHandle> EvdevGlobalMonitorService::addGlobalMonitor(std::uint64_t eventMask,
                                                                           MonitorHandler handler) {
    auto monitor =
        std::make_unique<EvdevMonitor>(session_, inputDirectory_, eventMask, std::move(handler));
    monitor->watchHotplug();
    const bool refused = monitor->addPresentKeyboards();
    if (session_ && !session_->isActive()) {
        postNotice({"log.globalMonitorPaused", {}});
    }
    if (monitor->hasKeyboards()) {
        return monitor;
    }
    if (refused || !monitor->watchesHotplug()) {
        return nullptr;
    }
    postNotice({"log.globalMonitorWaitingForKeyboard", {inputDirectory_}});
    return monitor;
}

}  // namespace keyturn::platform::evdev
