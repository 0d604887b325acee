#pragma once

#include <string>

#include "platform/api/event_sources.h"

namespace keyturn::platform::evdev {

// The global monitor fed by the modifier-key helper (orvane-keyturn-modkeys), for when the
// program may not read the keyboards itself: the helper reads them (it runs setgid "input")
// and passes on only the eight modifiers and Caps Lock. Its records become monitor events as
// the keyboards' would. Installation starts the helper and waits, a second at most, for it to
// say it is ready; it fails (no monitor) when the helper refuses or ends. The helper ends when
// the monitor goes (its socket closes).
class HelperGlobalMonitorService : public GlobalMonitorService {
public:
    explicit HelperGlobalMonitorService(std::string helperPath);

    std::unique_ptr<MonitorHandle> addGlobalMonitor(std::uint64_t eventMask,
                                                    MonitorHandler handler) override;

private:
    std::string helperPath_;
};

// Whether the file at path is a helper installed to read the keyboards: a regular file of
// root's, executable, with the setgid bit. A helper built in a build tree is none of that.
bool isInstalledHelper(const std::string& path);

}  // namespace keyturn::platform::evdev
