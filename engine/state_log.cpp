#include "engine/state_log.h"

#include <string_view>
#include <vector>

#include "engine/engine_state.h"
#include "support/diagnostics_view.h"
#include "support/log.h"

namespace keyturn {

namespace {

const char* pressedWord(bool down) {
    return down ? "Pressed" : "Not Pressed";
}

// What the state line shows, taken as it is at one moment; small enough to be held without
// an allocation.
struct StateSnapshot {
    ShiftOption selectedShiftOption = keyturn::selectedShiftOption;
    Key2Option selectedKey2Option = keyturn::selectedKey2Option;
    bool shiftDown : 1 = keyturn::shiftDown;
    bool leftShiftDown : 1 = keyturn::leftShiftDown;
    bool rightShiftDown : 1 = keyturn::rightShiftDown;
    bool matchedShiftDown : 1 = keyturn::matchedShiftDown;
    bool controlDown : 1 = keyturn::controlDown;
    bool leftControlDown : 1 = keyturn::leftControlDown;
    bool rightControlDown : 1 = keyturn::rightControlDown;
    bool commandDown : 1 = keyturn::commandDown;
    bool leftCommandDown : 1 = keyturn::leftCommandDown;
    bool rightCommandDown : 1 = keyturn::rightCommandDown;
    bool optionDown : 1 = keyturn::optionDown;
    bool leftOptionDown : 1 = keyturn::leftOptionDown;
    bool rightOptionDown : 1 = keyturn::rightOptionDown;
    bool selectedKey2Down : 1 = keyturn::selectedKey2Down;
    bool comboActive : 1 = keyturn::comboActive;
    bool hotkeysEnabled : 1 = keyturn::hotkeysEnabled;
    bool orderInsensitiveEnabled : 1 = keyturn::orderInsensitiveEnabled;
};

std::string stateText(const StateSnapshot& state) {
    std::string text;
    text.reserve(360);
    auto add = [&text](std::string_view label, std::string_view value) {
        text += label;
        text += value;
    };
    add("Shift=", pressedWord(state.shiftDown));
    add(" LeftShift=", pressedWord(state.leftShiftDown));
    add(" RightShift=", pressedWord(state.rightShiftDown));
    add(" SelectedShift=", state.selectedShiftOption.logName());
    add("=", pressedWord(state.matchedShiftDown));
    add(" Control=", pressedWord(state.controlDown));
    add(" LeftControl=", pressedWord(state.leftControlDown));
    add(" RightControl=", pressedWord(state.rightControlDown));
    add(" Command=", pressedWord(state.commandDown));
    add(" LeftCommand=", pressedWord(state.leftCommandDown));
    add(" RightCommand=", pressedWord(state.rightCommandDown));
    add(" Option=", pressedWord(state.optionDown));
    add(" LeftOption=", pressedWord(state.leftOptionDown));
    add(" RightOption=", pressedWord(state.rightOptionDown));
    add(" SelectedKey2=", state.selectedKey2Option.logName());
    add("=", pressedWord(state.selectedKey2Down));
    add(" Active=", state.comboActive ? "Yes" : "No");
    add(" Hotkeys=", state.hotkeysEnabled ? "Enabled" : "Disabled");
    add(" Order=", state.orderInsensitiveEnabled ? "Insensitive" : "Sensitive");
    return text;
}

void writeStateLineIfChanged(const StateSnapshot& state) {
    // The text is the line's one argument, put in without a copy.
    std::vector<std::string> arguments;
    arguments.push_back(stateText(state));
    std::string& text = arguments.front();
    if (lastDiagnosticState == text) {
        return;
    }
    logDebug(logTr("log.state", arguments));
    // The window shows the latch as this line does, before the decision of this event.
    refreshDiagnosticsLabelsLater(state.comboActive);
    lastDiagnosticState = std::move(text);
}

}  // namespace

std::string engineStateText() {
    return stateText(StateSnapshot{});
}

void logStateIfChanged() {
    writeStateLineIfChanged(StateSnapshot{});
}

void logStateLaterIfChanged() {
    logLater([state = StateSnapshot{}] { writeStateLineIfChanged(state); });
}

}  // namespace keyturn
