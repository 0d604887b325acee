#pragma once

#include <cstdint>

namespace keyturn::platform::keys {

// Keys that have no virtual key code of their own (print screen, media keys ...) are reported
// as this base plus their evdev code: above every real virtual key code, and still telling in
// a log which key it was.
inline constexpr std::uint16_t kUnmappedKeyBase = 0x100;

// X keycodes are evdev codes shifted by this offset.
inline constexpr unsigned kXKeycodeOffset = 8;

// The virtual key code of an evdev key code. Letters and symbols go by physical position
// (the key left of S is A, 0, whatever the layout says).
std::uint16_t virtualKeyCode(unsigned evdevCode);

}  // namespace keyturn::platform::keys
