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

}  // namespace

std::string engineStateText() {
    std::string text;
    text.reserve(360);
    auto add = [&text](std::string_view label, std::string_view value) {
        text += label;
        text += value;
    };
    add("Shift=", pressedWord(shiftDown));
    add(" LeftShift=", pressedWord(leftShiftDown));
    add(" RightShift=", pressedWord(rightShiftDown));
    add(" SelectedShift=", selectedShiftOption.logName());
    add("=", pressedWord(matchedShiftDown));
    add(" Control=", pressedWord(controlDown));
    add(" LeftControl=", pressedWord(leftControlDown));
    add(" RightControl=", pressedWord(rightControlDown));
    add(" Command=", pressedWord(commandDown));
    add(" LeftCommand=", pressedWord(leftCommandDown));
    add(" RightCommand=", pressedWord(rightCommandDown));
    add(" Option=", pressedWord(optionDown));
    add(" LeftOption=", pressedWord(leftOptionDown));
    add(" RightOption=", pressedWord(rightOptionDown));
    add(" SelectedKey2=", selectedKey2Option.logName());
    add("=", pressedWord(selectedKey2Down));
    add(" Active=", comboActive ? "Yes" : "No");
    add(" Hotkeys=", hotkeysEnabled ? "Enabled" : "Disabled");
    add(" Order=", orderInsensitiveEnabled ? "Insensitive" : "Sensitive");
    return text;
}

void logStateIfChanged() {
    std::string text = engineStateText();
    if (lastDiagnosticState == text) {
        return;
    }
    logDebug(logTr("log.state", {text}));
    if (diagnosticsView != nullptr) {
        diagnosticsView->updateDiagnosticsLabels();
    }
    lastDiagnosticState = std::move(text);
}

}  // namespace keyturn
