#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keyturn::platform::input_sources::sway {

// One keyboard as sway's get_inputs reply describes it.
struct SwayKeyboard {
    std::string identifier;
    std::vector<std::string> layoutNames;
    unsigned activeIndex = 0;
};

// The keyboards of a get_inputs reply whose layouts all have names, in sway's order; none
// when the reply is not a JSON array.
std::optional<std::vector<SwayKeyboard>> keyboardsFromInputs(std::string_view json);

// Whether every command of a run_command reply succeeded.
bool commandsSucceeded(std::string_view json);

}  // namespace keyturn::platform::input_sources::sway
