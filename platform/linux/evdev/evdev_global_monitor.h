#pragma once

#include <string>

#include "platform/api/event_sources.h"

namespace keyturn::platform::evdev {

// The global monitor: every keyboard among the event devices, read with libevdev on the Qt
// event loop and never grabbed, so other programs see every key as before. Keyboards plugged
// in later are picked up (udev) and unplugged ones dropped. Installation fails (no monitor)
// when no keyboard can be opened, e.g. without membership in the "input" group.
class EvdevGlobalMonitorService : public GlobalMonitorService {
public:
    explicit EvdevGlobalMonitorService(std::string inputDirectory = "/dev/input");

    std::unique_ptr<MonitorHandle> addGlobalMonitor(std::uint64_t eventMask,
                                                    MonitorHandler handler) override;

private:
    std::string inputDirectory_;
};

}  // namespace keyturn::platform::evdev
