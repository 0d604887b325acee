#pragma once

#include <string>

#include "platform/api/event_sources.h"
#include "platform/api/notices.h"

namespace keyturn::platform {

// The program's two listen-only sources of keys: the X tap, and a global monitor that reads
// the keyboards directly or, when the program may not (no membership in the "input" group),
// through the modifier-key helper installed beside the bundle. Installing the monitor (which
// start-up does after making the tap) posts one notice saying how keys are read: the
// keyboards directly, the helper, the X server alone, or nothing that sees keys typed into
// Wayland windows, with the hint of what would. With the helper the notice comes later, on the
// event loop, once the helper said whether it started.
class KeySources : public EventTapService, public GlobalMonitorService {
public:
    // helperPath: where an installed helper would be; wayland: whether the session's windows
    // are Wayland's, whose keys X never sees.
    KeySources(EventTapService& taps, GlobalMonitorService& keyboards, std::string helperPath,
               bool wayland);

    std::unique_ptr<EventTapPort> createTap(std::uint64_t eventMask, TapCallback callback) override;
    std::unique_ptr<MonitorHandle> addGlobalMonitor(std::uint64_t eventMask,
                                                    MonitorHandler handler) override;

private:
    // What is said when neither the keyboards nor the helper give keys.
    Notice noticeWithoutKeyboards() const;

    EventTapService& taps_;
    GlobalMonitorService& keyboards_;
    std::string helperPath_;
    bool wayland_;
    bool tapMade_ = false;
};

// The helper's place beside a bundle: the bundle's directory, then the helper's name.
std::string helperBesideBundle(const std::string& bundlePath);

}  // namespace keyturn::platform
