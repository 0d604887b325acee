#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/api/keyboard_events.h"

namespace keyturn::platform {

// A keyboard event as the session tap delivers it.
struct TapEvent {
    std::int64_t keyCode = 0;
    std::uint64_t flags = 0;
};

// The tap's callback: the event type and the event; returns the event passed on, which a
// listen-only tap ignores.
using TapCallback = std::function<const TapEvent*(std::uint32_t type, const TapEvent* event)>;

class RunLoopSource {
public:
    virtual ~RunLoopSource() = default;
};

// A created, listen-only event tap. It delivers nothing until its run-loop source is added
// to the main run loop and it is enabled.
class EventTapPort {
public:
    virtual ~EventTapPort() = default;
    // The tap's run-loop source, or none on failure.
    virtual std::unique_ptr<RunLoopSource> createRunLoopSource() = 0;
    // Adds the source to the main thread's run loop, in every common mode.
    virtual void addToMainRunLoop(RunLoopSource& source) = 0;
    virtual void enable(bool enabled) = 0;
};

class EventTapService {
public:
    virtual ~EventTapService() = default;
    // A listen-only session tap for the events of eventMask, or none on failure.
    virtual std::unique_ptr<EventTapPort> createTap(std::uint64_t eventMask,
                                                    TapCallback callback) = 0;
};

// An event as the global monitor delivers it.
struct MonitorEvent {
    std::uint32_t type = 0;
    std::uint16_t keyCode = 0;
    // Bits 17 to 20 mean Shift, Control, Option, Command; bit 16 Caps Lock.
    std::uint64_t modifierFlags = 0;
};

using MonitorHandler = std::function<void(const MonitorEvent& event)>;

class MonitorHandle {
public:
    virtual ~MonitorHandle() = default;
};

class GlobalMonitorService {
public:
    virtual ~GlobalMonitorService() = default;
    // Installs a monitor whose handler runs on the main thread for each matching event;
    // none on failure.
    virtual std::unique_ptr<MonitorHandle> addGlobalMonitor(std::uint64_t eventMask,
                                                            MonitorHandler handler) = 0;
};

}  // namespace keyturn::platform
