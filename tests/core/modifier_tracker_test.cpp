// The modifier tracker on its own: flags-changed events in, the fifteen key flags out.

#include "engine/modifier_tracker.h"

#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_fixture.h"

namespace keyturn::testing {
namespace {

// The names of the key flags that are set, in declaration order.
std::string flagsDown() {
    const std::pair<const char*, bool> flags[] = {
        {"shift", shiftDown},
        {"matchedShift", matchedShiftDown},
        {"leftShift", leftShiftDown},
        {"rightShift", rightShiftDown},
        {"control", controlDown},
        {"command", commandDown},
        {"option", optionDown},
        {"leftControl", leftControlDown},
        {"rightControl", rightControlDown},
        {"leftCommand", leftCommandDown},
        {"rightCommand", rightCommandDown},
        {"leftOption", leftOptionDown},
        {"rightOption", rightOptionDown},
        {"selectedKey2", selectedKey2Down},
        {"extra", extraModifierDown},
    };
    std::string names;
    for (const auto& [name, down] : flags) {
        if (down) {
            names += names.empty() ? "" : " ";
            names += name;
        }
    }
    return names;
}

struct Event {
    std::int64_t keyCode;
    std::uint64_t flags;
};

struct TrackerCase {
    const char* name;
    ShiftOption shift;
    Key2Option key2;
    std::vector<Event> events;
    const char* expected;
};

const TrackerCase kTrackerCases[] = {
    {"left Shift counts for either Shift",
     ShiftOption::any,
     Key2Option::controlAny,
     {{kLeftShift, SH}},
     "shift matchedShift leftShift"},
    {"left Shift is not the right Shift",
     ShiftOption::right,
     Key2Option::controlAny,
     {{kLeftShift, SH}},
     "shift leftShift"},
    {"right Shift for the right Shift",
     ShiftOption::right,
     Key2Option::controlAny,
     {{kRightShift, SH}},
     "shift matchedShift rightShift"},
    {"a key whose family bit is missing sets nothing",
     ShiftOption::any,
     Key2Option::controlAny,
     {{kLeftShift, CT}},
     ""},
    {"the first Shift released while the other is held stays down",
     ShiftOption::left,
     Key2Option::controlAny,
     {{kLeftShift, SH}, {kRightShift, SH}, {kLeftShift, SH}},
     "shift matchedShift leftShift rightShift"},
    {"the last Shift released clears both",
     ShiftOption::left,
     Key2Option::controlAny,
     {{kLeftShift, SH}, {kRightShift, SH}, {kLeftShift, SH}, {kRightShift, 0}},
     ""},
    {"left Control chosen: released first while right is held, both stay down",
     ShiftOption::any,
     Key2Option::controlLeft,
     {{kLeftControl, CT}, {kRightControl, CT}, {kLeftControl, CT}},
     "control leftControl rightControl selectedKey2 extra"},
    {"Caps Lock sets no flag",
     ShiftOption::any,
     Key2Option::controlAny,
     {{kLeftShift, SH}, {kCapsLock, SH | CAPS}},
     "shift matchedShift leftShift"},
    {"the function key's word without Control clears Control",
     ShiftOption::any,
     Key2Option::controlAny,
     {{kLeftControl, CT}, {kFunction, 0}},
     ""},
    {"a Caps Lock word without Shift clears Shift",
     ShiftOption::any,
     Key2Option::controlAny,
     {{kRightShift, SH}, {kCapsLock, CAPS}},
     ""},
    {"Shift held before any of its events is not counted",
     ShiftOption::any,
     Key2Option::controlAny,
     {{kLeftControl, SH | CT}},
     "control leftControl selectedKey2"},
    {"device bits beside the family bits are not read",
     ShiftOption::any,
     Key2Option::controlAny,
     {{kLeftControl, CT | 0x2000 | 0x2}},
     "control leftControl selectedKey2"},
    {"right Option chosen: left Option is extra",
     ShiftOption::any,
     Key2Option::optionRight,
     {{kLeftOption, OP}},
     "option leftOption extra"},
    {"Command chosen: a Shift of either side is never extra",
     ShiftOption::left,
     Key2Option::commandAny,
     {{kRightShift, SH}, {kLeftCommand, SH | CM}},
     "shift rightShift command leftCommand selectedKey2"},
};

void PrintTo(const TrackerCase& trackerCase, std::ostream* out) {
    *out << trackerCase.name;
}

class ModifierTrackerTest : public EngineTest, public ::testing::WithParamInterface<TrackerCase> {};

TEST_P(ModifierTrackerTest, SetsTheKeyFlags) {
    const TrackerCase& trackerCase = GetParam();
    selectedShiftOption = trackerCase.shift;
    selectedKey2Option = trackerCase.key2;
    for (const Event& event : trackerCase.events) {
        updateModifierState(event.flags, event.keyCode);
    }
    EXPECT_EQ(flagsDown(), trackerCase.expected) << trackerCase.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ModifierTrackerTest, ::testing::ValuesIn(kTrackerCases));

// Every chosen second key against each non-Shift modifier pressed alone: K when it counts as
// the chosen key, X when it counts as an extra modifier.
struct Key2Row {
    Key2Option key2;
    const char* leftControl;
    const char* rightControl;
    const char* leftCommand;
    const char* rightCommand;
    const char* leftOption;
    const char* rightOption;
};

const Key2Row kKey2Matrix[] = {
    {Key2Option::controlAny, "K", "K", "X", "X", "X", "X"},
    {Key2Option::controlLeft, "K", "X", "X", "X", "X", "X"},
    {Key2Option::controlRight, "X", "K", "X", "X", "X", "X"},
    {Key2Option::commandAny, "X", "X", "K", "K", "X", "X"},
    {Key2Option::commandLeft, "X", "X", "K", "X", "X", "X"},
    {Key2Option::commandRight, "X", "X", "X", "K", "X", "X"},
    {Key2Option::optionAny, "X", "X", "X", "X", "K", "K"},
    {Key2Option::optionLeft, "X", "X", "X", "X", "K", "X"},
    {Key2Option::optionRight, "X", "X", "X", "X", "X", "K"},
};

TEST_F(EngineTest, EachSecondKeyOptionSplitsTheModifiersIntoChosenAndExtra) {
    const Event keys[] = {{kLeftControl, CT},  {kRightControl, CT}, {kLeftCommand, CM},
                          {kRightCommand, CM}, {kLeftOption, OP},   {kRightOption, OP}};
    for (const Key2Row& row : kKey2Matrix) {
        selectedKey2Option = row.key2;
        const char* expected[] = {row.leftControl,  row.rightControl, row.leftCommand,
                                  row.rightCommand, row.leftOption,   row.rightOption};
        for (std::size_t index = 0; index < std::size(keys); ++index) {
            updateModifierState(0, kFunction);
            updateModifierState(keys[index].flags, keys[index].keyCode);
            std::string seen =
                std::string(selectedKey2Down ? "K" : "") + (extraModifierDown ? "X" : "");
            EXPECT_EQ(seen, expected[index])
                << row.key2.rawValue() << " with key code " << keys[index].keyCode;
        }
    }
}

}  // namespace
}  // namespace keyturn::testing
