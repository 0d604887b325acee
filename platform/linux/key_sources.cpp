#include "platform/linux/key_sources.h"

#include <filesystem>

#include "platform/api/notices.h"
#include "platform/linux/evdev/helper_global_monitor.h"
#include "platform/linux/modkeys/modifier_record.h"

namespace keyturn::platform {

KeySources::KeySources(EventTapService& taps, GlobalMonitorService& keyboards,
                       std::string helperPath, bool wayland)
    : taps_(taps), keyboards_(keyboards), helperPath_(std::move(helperPath)), wayland_(wayland) {}

std::unique_ptr<EventTapPort> KeySources::createTap(std::uint64_t eventMask, TapCallback callback) {
    auto tap = taps_.createTap(eventMask, std::move(callback));
    tapMade_ = tap != nullptr;
    return tap;
}

std::unique_ptr<MonitorHandle> KeySources::addGlobalMonitor(std::uint64_t eventMask,
                                                            MonitorHandler handler) {
    if (auto monitor = keyboards_.addGlobalMonitor(eventMask, handler)) {
        postNotice({"log.keysReadFromKeyboards", {}});
        return monitor;
    }
    if (evdev::isInstalledHelper(helperPath_)) {
        evdev::HelperGlobalMonitorService helper(helperPath_);
        if (auto monitor = helper.addGlobalMonitor(eventMask, std::move(handler))) {
            postNotice({"log.keysReadThroughHelper", {helperPath_}});
            return monitor;
        }
    }
    if (wayland_) {
        postNotice({"log.waylandHint", {}});
    } else {
        postNotice({tapMade_ ? "log.keysReadFromXServer" : "log.keysReadNowhere", {}});
    }
    return nullptr;
}

std::string helperBesideBundle(const std::string& bundlePath) {
    return (std::filesystem::path(bundlePath).parent_path() / modkeys::kHelperName).string();
}

}  // namespace keyturn::platform
