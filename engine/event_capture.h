#pragma once

#include <cstdint>
#include <memory>

#include "platform/api/event_sources.h"

namespace keyturn {

// The events of interest for both sources: key down, key up, flags changed and the presses of
// mouse buttons.
extern std::uint64_t eventMask;
extern std::unique_ptr<platform::RunLoopSource> eventTapRunLoopSource;
extern std::unique_ptr<platform::MonitorHandle> globalEventMonitor;
// The listen-only tap; none when its creation failed.
extern std::unique_ptr<platform::EventTapPort> eventTap;

// Sets eventMask and clears the run-loop source and the monitor (a start-up step).
void resetEventCapture();
// Creates the listen-only tap into eventTap (a start-up step); it delivers nothing yet.
void createEventTap();
// The tap's callback; returns the event it received, unchanged.
const platform::TapEvent* eventTapCallback(std::uint32_t type, const platform::TapEvent* event);
// The global monitor's handler.
void globalMonitorHandler(const platform::MonitorEvent& event);
// Installs the global monitor once.
void setupGlobalEventMonitor();
// Attaches the tap to the main run loop and enables it; ends the process with status 1 when
// the tap's run-loop source cannot be made.
void ensureEventTap();

}  // namespace keyturn
