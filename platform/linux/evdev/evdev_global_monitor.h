#pragma once

#include <string>

#include "platform/api/event_sources.h"
#include "platform/linux/evdev/login_session.h"

namespace keyturn::platform::evdev {

// The global monitor: the keyboards among the event devices of the session's seat, read with
// libevdev on the Qt event loop and never grabbed, so other programs see every key as before.
// Keyboards plugged in later are picked up (udev), also when none was there at the start, and
// an unplugged one's held keys are let go. While the session is not in front its keys are
// another session's: nothing is delivered, and what was held is let go. Installation fails
// (no monitor) when keyboards are there but none can be opened (without membership in the
// "input" group, say), or when there is none and no way to learn of new ones.
class EvdevGlobalMonitorService : public GlobalMonitorService {
public:
    // Without a session every keyboard counts and the session is always in front.
    explicit EvdevGlobalMonitorService(LoginSession* session = nullptr,
                                       std::string inputDirectory = "/dev/input");

    std::unique_ptr<MonitorHandle> addGlobalMonitor(std::uint64_t eventMask,
                                                    MonitorHandler handler) override;

private:
    LoginSession* session_;
    std::string inputDirectory_;
};

}  // namespace keyturn::platform::evdev
