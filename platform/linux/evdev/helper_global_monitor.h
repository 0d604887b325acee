#pragma once

#include <functional>
#include <string>

#include "platform/api/event_sources.h"

namespace keyturn::platform::evdev {

using HelperStarted = std::function<void(bool ready)>;

// The global monitor fed by the modifier-key helper (orvane-keyturn-modkeys), for when the
// program may not read the keyboards itself: the helper reads them (it runs setgid "input")
// and passes on only the eight modifiers and Caps Lock. Its records become monitor events as
// the keyboards' would. Installation starts the helper and returns at once, never waiting for
// it; it fails (no monitor) only when the helper cannot be started at all. Whether the helper
// then starts is told later, on the event loop. The helper ends when the monitor goes (its
// socket closes).
class HelperGlobalMonitorService : public GlobalMonitorService {
public:
    // started is called once per installed monitor: true when the helper says it is ready,
    // false when it ends before (it refused).
    HelperGlobalMonitorService(std::string helperPath, HelperStarted started);

    std::unique_ptr<MonitorHandle> addGlobalMonitor(std::uint64_t eventMask,
                                                    MonitorHandler handler) override;

private:
    std::string helperPath_;
    HelperStarted started_;
};

// Whether the file at path is a helper installed to read the keyboards: a regular file of
// root's, executable, with the setgid bit. A helper built in a build tree is none of that.
bool isInstalledHelper(const std::string& path);

}  // namespace keyturn::platform::evdev
