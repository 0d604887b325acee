#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/input_sources.h"

namespace keyturn::platform::input_sources {

// The parts in order, separated by ", ".
std::string joined(const std::vector<std::string>& parts);

// A keyboard input source identified as prefix + name: a keyboard layout when it is one,
// otherwise a keyboard input mode.
InputSource sourceNamed(std::string_view prefix, const std::string& name, std::uint64_t handle,
                        bool layout);

// The source's name after prefix; empty when its identifier does not start with it.
std::string nameAfter(std::string_view prefix, const InputSource& source);

// Whether the session's desktop is GNOME: one of the names in XDG_CURRENT_DESKTOP.
bool sessionIsGnome();

}  // namespace keyturn::platform::input_sources
