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
    const Notice withoutKeyboards = noticeWithoutKeyboards();
    if (evdev::isInstalledHelper(helperPath_)) {
        // The helper's line, or the one without it, comes when the helper says whether it
        // started: start-up never waits for it.
        evdev::HelperGlobalMonitorService helper(
            helperPath_, [helperPath = helperPath_, withoutKeyboards](bool started) {
                postNotice(started ? Notice{"log.keysReadThroughHelper", {helperPath}}
                                   : withoutKeyboards);
            });
        if (auto monitor = helper.addGlobalMonitor(eventMask, std::move(handler))) {
            return monitor;
        }
    }
    postNotice(withoutKeyboards);
    return nullptr;
}

Notice KeySources::noticeWithoutKeyboards() const {
    if (wayland_) {
        return {"log.waylandHint", {}};
    }
    return {tapMade_ ? "log.keysReadFromXServer" : "log.keysReadNowhere", {}};
}

std::string helperBesideBundle(const std::string& bundlePath) {
    return (std::filesystem::path(bundlePath).parent_path() / modkeys::kHelperName).string();
}

}  // namespace keyturn::platform
