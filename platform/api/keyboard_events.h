#pragma once

#include <cstdint>

// The keyboard-event contract between the event sources and the engine: the event types, the
// bits of the flags word and the virtual key codes of the keys the engine follows. Both event
// sources produce these numbers and the engine reads them; nothing else defines them.
namespace keyturn::platform {

// Event type numbers shared by both sources, and the tap's two notices. A mouse button's press
// comes as one of three types, by button; its release is not reported.
inline constexpr std::uint32_t kEventTypeLeftMouseDown = 1;
inline constexpr std::uint32_t kEventTypeRightMouseDown = 3;
inline constexpr std::uint32_t kEventTypeOtherMouseDown = 25;
inline constexpr std::uint32_t kEventTypeKeyDown = 10;
inline constexpr std::uint32_t kEventTypeKeyUp = 11;
inline constexpr std::uint32_t kEventTypeFlagsChanged = 12;
inline constexpr std::uint32_t kEventTypeTapDisabledByTimeout = 0xFFFFFFFE;
inline constexpr std::uint32_t kEventTypeTapDisabledByUserInput = 0xFFFFFFFF;

// Key down, key up and flags changed: bit n of a mask stands for event type n.
inline constexpr std::uint64_t kKeyboardEventMask = 0x1C00;
// The presses of mouse buttons, of every button.
inline constexpr std::uint64_t kMouseDownEventMask =
    (std::uint64_t{1} << kEventTypeLeftMouseDown) | (std::uint64_t{1} << kEventTypeRightMouseDown) |
    (std::uint64_t{1} << kEventTypeOtherMouseDown);

// The family bits of the flags word, the only bits the engine reads, and Caps Lock while it
// is locked.
inline constexpr std::uint64_t kFlagCapsLock = 0x10000;
inline constexpr std::uint64_t kFlagShift = 0x20000;
inline constexpr std::uint64_t kFlagControl = 0x40000;
inline constexpr std::uint64_t kFlagOption = 0x80000;
inline constexpr std::uint64_t kFlagCommand = 0x100000;
inline constexpr std::uint64_t kFamilyFlags =
    kFlagShift | kFlagControl | kFlagOption | kFlagCommand;

// The device side bits the session tap adds for each modifier key held.
inline constexpr std::uint64_t kFlagLeftControl = 0x1;
inline constexpr std::uint64_t kFlagLeftShift = 0x2;
inline constexpr std::uint64_t kFlagRightShift = 0x4;
inline constexpr std::uint64_t kFlagLeftCommand = 0x8;
inline constexpr std::uint64_t kFlagRightCommand = 0x10;
inline constexpr std::uint64_t kFlagLeftOption = 0x20;
inline constexpr std::uint64_t kFlagRightOption = 0x40;
inline constexpr std::uint64_t kFlagRightControl = 0x2000;

// The key code of a key down whose source may not say which key it was: only that some key
// that is no modifier went down. No key has this code.
inline constexpr std::uint16_t kKeyCodeUnnamed = 0xFFFF;

// Virtual key codes of the modifier keys, of the function key and of the letter A (the key
// left of S, whatever the layout says).
inline constexpr std::uint16_t kKeyCodeLetterA = 0;
inline constexpr std::uint16_t kKeyCodeRightCommand = 54;
inline constexpr std::uint16_t kKeyCodeLeftCommand = 55;
inline constexpr std::uint16_t kKeyCodeLeftShift = 56;
inline constexpr std::uint16_t kKeyCodeCapsLock = 57;
inline constexpr std::uint16_t kKeyCodeLeftOption = 58;
inline constexpr std::uint16_t kKeyCodeLeftControl = 59;
inline constexpr std::uint16_t kKeyCodeRightShift = 60;
inline constexpr std::uint16_t kKeyCodeRightOption = 61;
inline constexpr std::uint16_t kKeyCodeRightControl = 62;
inline constexpr std::uint16_t kKeyCodeFunction = 63;

}  // namespace keyturn::platform
