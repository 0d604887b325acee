#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keyturn::platform::input_sources::hyprland {

// The layouts of Hyprland's main keyboard (the first keyboard when none is marked main), as
// the devices request's JSON reply describes them: "layout" and "variant" are comma-separated
// lists, "active_layout_index" the active one.
struct HyprlandKeyboard {
    std::vector<std::string> layouts;  // "us", "de(nodeadkeys)"
    unsigned activeIndex = 0;
    // Hyprland describes only the active layout ("English (US)"): the others are empty.
    std::vector<std::string> descriptions = {};
};

// None when the reply names no keyboard with layouts. Hyprland writes a bare `none` for a
// keyboard without an active layout; that reads as index 0.
std::optional<HyprlandKeyboard> mainKeyboardFromDevices(std::string_view json);

}  // namespace keyturn::platform::input_sources::hyprland
