#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "engine/option_types.h"
#include "platform/api/clock.h"

namespace keyturn {

// The settings-driven part of the engine state, loaded at start-up.
extern ShiftOption selectedShiftOption;
extern Key2Option selectedKey2Option;
extern bool hotkeysEnabled;
extern bool orderInsensitiveEnabled;
// Release mode only: any other key pressed while the combination is held cancels it.
extern bool chordAloneOnlyEnabled;
// After each switch of ours, the name of the source switched to is shown for a moment.
extern bool sourceIndicatorEnabled;

// The detector's latch and the key flags, declared together in this order.
extern bool comboActive;
extern bool shiftDown;
extern bool matchedShiftDown;
extern bool leftShiftDown;
extern bool rightShiftDown;
extern bool controlDown;
extern bool commandDown;
extern bool optionDown;
extern bool leftControlDown;
extern bool rightControlDown;
extern bool leftCommandDown;
extern bool rightCommandDown;
extern bool leftOptionDown;
extern bool rightOptionDown;
extern bool selectedKey2Down;
extern bool extraModifierDown;

// Another key or a mouse button went down while the combination was held: it may not be entered
// again until Shift or the second key is let go.
extern bool comboInterruptedByKey;

extern std::optional<std::string> lastDiagnosticState;
extern platform::TimePoint lastSwitchRequestedAt;
extern std::optional<std::uint64_t> lastFlagsRawValue;
extern platform::TimePoint lastFlagsAt;
extern std::optional<std::int64_t> lastFlagsKeyCode;

// A flags-changed report kept by the duplicate filter for as long as a report of the same change
// by the other source may still follow it.
struct FlagsReport {
    std::uint64_t familyFlags;
    std::int64_t keyCode;
    std::string source;
    platform::TimePoint at;
    // Already paired with a report of the other source (or itself dropped as a repeat), so it
    // absorbs no further report.
    bool paired;
};
// The reports of the last duplicate window, oldest first.
extern std::deque<FlagsReport> recentFlagsReports;

// Sets the latch, the key flags, the last state and the time points to their start values
// (the settings-driven variables are left as they are).
void resetEngineState();

}  // namespace keyturn
