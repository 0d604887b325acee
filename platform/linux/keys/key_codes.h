#pragma once

#include <cstdint>

namespace keyturn::platform::keys {

// The platform's virtual key codes of the modifier keys.
inline constexpr std::uint16_t kVirtualKeyRightCommand = 54;
inline constexpr std::uint16_t kVirtualKeyLeftCommand = 55;
inline constexpr std::uint16_t kVirtualKeyLeftShift = 56;
inline constexpr std::uint16_t kVirtualKeyCapsLock = 57;
inline constexpr std::uint16_t kVirtualKeyLeftOption = 58;
inline constexpr std::uint16_t kVirtualKeyLeftControl = 59;
inline constexpr std::uint16_t kVirtualKeyRightShift = 60;
inline constexpr std::uint16_t kVirtualKeyRightOption = 61;
inline constexpr std::uint16_t kVirtualKeyRightControl = 62;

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
