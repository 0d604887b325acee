#include "platform/linux/input_sources/xkb/keymap_names.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace keyturn::platform::input_sources::xkb {

namespace {

// Symbols files that add keys or options to every group rather than being a layout.
constexpr std::string_view kNotLayouts[] = {
    "pc",    "inet",      "group",    "ctrl",      "compose",   "level3",  "level5",
    "lv3",   "lv5",       "altwin",   "capslock",  "keypad",    "kpdl",    "nbsp",
    "shift", "terminate", "eurosign", "rupeesign", "srvr_ctrl", "japan",   "korean",
    "typo",  "caps",      "parens",   "apl",       "numpad",    "mod_led", "grab"};

bool isLayout(std::string_view part) {
    const std::string_view file = part.substr(0, part.find('('));
    return std::find(std::begin(kNotLayouts), std::end(kNotLayouts), file) == std::end(kNotLayouts);
}

// The group a ":N" suffix names (0-based), or none without one.
std::optional<unsigned> explicitGroup(std::string_view part) {
    const auto colon = part.rfind(':');
    if (colon == std::string_view::npos || part.find(')', colon) != std::string_view::npos) {
        return std::nullopt;
    }
    unsigned number = 0;
    const auto digits = part.substr(colon + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size() || number == 0) {
        return std::nullopt;
    }
    return number - 1;
}

}  // namespace

std::vector<std::string> layoutsFromSymbolsName(std::string_view symbolsName, unsigned groupCount) {
    std::vector<std::string> layouts(groupCount);
    while (!symbolsName.empty()) {
        const auto plus = symbolsName.find('+');
        const std::string_view part = symbolsName.substr(0, plus);
        symbolsName = plus == std::string_view::npos ? "" : symbolsName.substr(plus + 1);
        const auto group = explicitGroup(part);
        const std::string_view name = group ? part.substr(0, part.rfind(':')) : part;
        const unsigned index = group.value_or(0);
        if (index < groupCount && layouts[index].empty() && (group || isLayout(name))) {
            layouts[index] = std::string(name);
        }
    }
    return layouts;
}

}  // namespace keyturn::platform::input_sources::xkb
