#include "engine/engine_state.h"

namespace keyturn {

ShiftOption selectedShiftOption = ShiftOption::any;
Key2Option selectedKey2Option = Key2Option::controlAny;
bool hotkeysEnabled = true;
bool orderInsensitiveEnabled = true;
bool chordAloneOnlyEnabled = false;
bool sourceIndicatorEnabled = true;

bool comboActive = false;
bool shiftDown = false;
bool matchedShiftDown = false;
bool leftShiftDown = false;
bool rightShiftDown = false;
bool controlDown = false;
bool commandDown = false;
bool optionDown = false;
bool leftControlDown = false;
bool rightControlDown = false;
bool leftCommandDown = false;
bool rightCommandDown = false;
bool leftOptionDown = false;
bool rightOptionDown = false;
bool selectedKey2Down = false;
bool extraModifierDown = false;
bool comboInterruptedByKey = false;

std::optional<std::string> lastDiagnosticState;
platform::TimePoint lastSwitchRequestedAt = platform::distantPast();
std::optional<std::uint64_t> lastFlagsRawValue;
platform::TimePoint lastFlagsAt = platform::distantPast();
std::optional<std::int64_t> lastFlagsKeyCode;
std::deque<FlagsReport> recentFlagsReports;

void resetEngineState() {
    for (bool* flag : {&comboActive, &shiftDown, &matchedShiftDown, &leftShiftDown, &rightShiftDown,
                       &controlDown, &commandDown, &optionDown, &leftControlDown, &rightControlDown,
                       &leftCommandDown, &rightCommandDown, &leftOptionDown, &rightOptionDown,
                       &selectedKey2Down, &extraModifierDown, &comboInterruptedByKey}) {
        *flag = false;
    }
    lastDiagnosticState.reset();
    lastSwitchRequestedAt = platform::distantPast();
    lastFlagsRawValue.reset();
    lastFlagsAt = platform::distantPast();
    lastFlagsKeyCode.reset();
    recentFlagsReports.clear();
}

}  // namespace keyturn
