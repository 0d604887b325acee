// The engine state line: its exact text, and that it is written (and the labels refreshed)
// only when the text changes.

#include "engine/state_log.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/engine_fixture.h"
#include "engine/combination_detector.h"

namespace keyturn::testing {
namespace {

struct StateTextCase {
    const char* name;
    std::function<void()> setUp;
    const char* expected;
};

const StateTextCase kStateTexts[] = {
    {"start values", [] {},
     "Shift=Not Pressed LeftShift=Not Pressed RightShift=Not Pressed SelectedShift=Either "
     "Shift=Not Pressed Control=Not Pressed LeftControl=Not Pressed RightControl=Not Pressed "
     "Command=Not Pressed LeftCommand=Not Pressed RightCommand=Not Pressed Option=Not Pressed "
     "LeftOption=Not Pressed RightOption=Not Pressed SelectedKey2=Either Control=Not Pressed "
     "Active=No Hotkeys=Enabled Order=Insensitive"},
    // Neighbouring flags differ, so a value printed under the wrong label shows.
    {"alternating flags, other options and words",
     [] {
         selectedShiftOption = ShiftOption::right;
         selectedKey2Option = Key2Option::commandLeft;
         for (bool* flag : {&shiftDown, &rightShiftDown, &controlDown, &rightControlDown,
                            &leftCommandDown, &optionDown, &rightOptionDown}) {
             *flag = true;
         }
         comboActive = true;
         hotkeysEnabled = false;
         orderInsensitiveEnabled = false;
     },
     "Shift=Pressed LeftShift=Not Pressed RightShift=Pressed SelectedShift=Right Shift=Not "
     "Pressed Control=Pressed LeftControl=Not Pressed RightControl=Pressed Command=Not Pressed "
     "LeftCommand=Pressed RightCommand=Not Pressed Option=Pressed LeftOption=Not Pressed "
     "RightOption=Pressed SelectedKey2=Left Command=Not Pressed Active=Yes Hotkeys=Disabled "
     "Order=Sensitive"},
    // Hot keys and order mode differ, so one printed in the other's place shows.
    {"hot keys on in release mode, the left keys down",
     [] {
         selectedShiftOption = ShiftOption::left;
         for (bool* flag : {&shiftDown, &matchedShiftDown, &leftShiftDown, &leftControlDown,
                            &commandDown, &leftOptionDown, &selectedKey2Down}) {
             *flag = true;
         }
         orderInsensitiveEnabled = false;
     },
     "Shift=Pressed LeftShift=Pressed RightShift=Not Pressed SelectedShift=Left Shift=Pressed "
     "Control=Not Pressed LeftControl=Pressed RightControl=Not Pressed Command=Pressed "
     "LeftCommand=Not Pressed RightCommand=Not Pressed Option=Not Pressed LeftOption=Pressed "
     "RightOption=Not Pressed SelectedKey2=Either Control=Pressed Active=No Hotkeys=Enabled "
     "Order=Sensitive"},
};

void PrintTo(const StateTextCase& stateCase, std::ostream* out) {
    *out << stateCase.name;
}

class StateTextTest : public EngineTest, public ::testing::WithParamInterface<StateTextCase> {};

// The names are English even while the interface is German.
TEST_P(StateTextTest, IsTheEnglishPictureOfTheEngineState) {
    installArgumentTable({{"shift.right", "Right Shift"},
                          {"shift.left", "Left Shift"},
                          {"key2.command.left", "Left Command"}});
    installTable("de", {{"shift.any", "Beide Umschalt"},
                        {"shift.right", "Umschalt rechts"},
                        {"shift.left", "Umschalt links"},
                        {"key2.control.any", "Beide Strg"},
                        {"key2.command.left", "Super links"}});
    currentLanguage = AppLanguage::de;
    GetParam().setUp();

    EXPECT_EQ(engineStateText(), GetParam().expected);
    logStateIfChanged();
    EXPECT_EQ(takeLines(), std::vector<std::string>{"log.state " + engineStateText()});
}

INSTANTIATE_TEST_SUITE_P(States, StateTextTest, ::testing::ValuesIn(kStateTexts));

TEST_F(EngineTest, StateLineAndLabelRefreshOnlyWhenTheTextChanges) {
    struct Step {
        const char* what;
        std::function<void()> action;
        std::size_t lines;
    };
    const Step steps[] = {
        {"the first call after start-up", [] { logStateIfChanged(); }, 1},
        {"the same state again", [] { logStateIfChanged(); }, 0},
        {"Caps Lock down", [] { handleFlagsChanged(CAPS, kCapsLock, "EventTap"); }, 0},
        {"Caps Lock up", [] { handleFlagsChanged(0, kCapsLock, "EventTap"); }, 0},
        {"left Shift down", [] { handleFlagsChanged(SH, kLeftShift, "EventTap"); }, 1},
        {"the monitor's report of it",
         [this] {
             platform.clock.advanceMilliseconds(30);
             handleFlagsChanged(SH, kLeftShift, "GlobalMonitor");
         },
         0},
        {"an options change forgets the last line",
         [] {
             lastDiagnosticState.reset();
             logStateIfChanged();
         },
         1},
    };
    int refreshes = 0;
    for (const Step& step : steps) {
        step.action();
        EXPECT_EQ(takeLines().size(), step.lines) << step.what;
        refreshes += static_cast<int>(step.lines);
        EXPECT_EQ(view.labelRefreshes, refreshes) << step.what;
    }
}

// The line of the event that fires still shows the latch set; the next line shows it clear.
TEST_F(EngineTest, StateLineShowsTheLatchAsItWasBeforeTheDecision) {
    installArgumentTable();
    orderInsensitiveEnabled = false;
    handleFlagsChanged(SH, kLeftShift, "EventTap");
    handleFlagsChanged(SH | CT, kLeftControl, "EventTap");
    handleFlagsChanged(SH, kLeftControl, "EventTap");
    handleFlagsChanged(0, kLeftShift, "EventTap");

    std::vector<std::string> latchWords;
    for (const std::string& line : takeLines()) {
        if (line.starts_with("log.state ")) {
            std::size_t at = line.find(" Active=") + 8;
            latchWords.push_back(line.substr(at, line.find(' ', at) - at));
        }
    }
    EXPECT_EQ(latchWords, (std::vector<std::string>{"No", "No", "Yes", "No"}));
}

}  // namespace
}  // namespace keyturn::testing
