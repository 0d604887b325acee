#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace keyturn::platform::input_sources::fcitx5 {

// Which of fcitx5's hot keys (as its configuration writes them, e.g. "Control+Shift_L") also
// fire when the user presses the chosen combination: a hot key of one modifier held and one
// modifier key pressed, on two of the keys the combination can be made of. The combination is
// given by the raw values of its Shift option ("AnyShift", "LeftShift", "RightShift") and its
// second key ("ControlAny" ... "OptionRight"); Command is Super here and Option is Alt.
std::vector<std::string> hotKeysFiringOnCombination(const std::vector<std::string>& hotKeys,
                                                    std::string_view shiftRawValue,
                                                    std::string_view key2RawValue);

}  // namespace keyturn::platform::input_sources::fcitx5
