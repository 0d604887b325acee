#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace keyturn::platform::input_sources::xkb {

// The layout of each of the keymap's groups as its symbols name gives it, e.g.
// "pc+us+de(nodeadkeys):2+fr:3+inet(evdev)" gives us, de(nodeadkeys), fr. A part ":N" belongs
// to group N; the first part without one that is no layout (pc, inet, group ...) is group 1.
// A group the name says nothing about is empty.
std::vector<std::string> layoutsFromSymbolsName(std::string_view symbolsName, unsigned groupCount);

}  // namespace keyturn::platform::input_sources::xkb
