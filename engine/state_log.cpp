#include "engine/state_log.h"

#include <string_view>

#include "engine/engine_state.h"
#include "support/diagnostics_view.h"
#include "support/log.h"

namespace keyturn {

namespace {

const char* pressedWord(bool down) {
    return down ? "Pressed" : "Not Pressed";
}

// What the state line shows, taken as it is at one moment.
struct StateSnapshot {
    ShiftOption selectedShiftOption = keyturn::selectedShiftOption;
    Key2Option selectedKey2Option = keyturn::selectedKey2Option;
    bool shiftDown = keyturn::shiftDown;
    bool leftShiftDown = keyturn::leftShiftDown;
    bool rightShiftDown = keyturn::rightShiftDown;
    bool matchedShiftDown = keyturn::matchedShiftDown;
    bool controlDown = keyturn::controlDown;
    bool leftControlDown = keyturn::leftControlDown;
    bool rightControlDown = keyturn::rightControlDown;
    bool commandDown = keyturn::commandDown;
    bool leftCommandDown = keyturn::leftCommandDown;
    bool rightCommandDown = keyturn::rightCommandDown;
    bool optionDown = keyturn::optionDown;
    bool leftOptionDown = keyturn::leftOptionDown;
    bool rightOptionDown = keyturn::rightOptionDown;
    bool selectedKey2Down = keyturn::selectedKey2Down;
    bool comboActive = keyturn::comboActive;
    bool hotkeysEnabled = keyturn::hotkeysEnabled;
    bool orderInsensitiveEnabled = keyturn::orderInsensitiveEnabled;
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
    std::string text = stateText(state);
    if (lastDiagnosticState == text) {
        return;
    }
    logDebug(logTr("log.state", {text}));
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
