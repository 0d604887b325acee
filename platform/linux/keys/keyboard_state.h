#pragma once

#include <bitset>
#include <cstdint>
#include <linux/input-event-codes.h>
#include <optional>

namespace keyturn::platform::keys {

// The keys held down, by evdev code.
using KeySet = std::bitset<KEY_CNT>;

// The flags word for the held keys: family and side bits of each held modifier, and Caps Lock
// while it is locked. Keys that are no modifier add nothing.
std::uint64_t flagsWord(const KeySet& down, bool capsLocked);

// Whether the key is one of the eight modifiers or Caps Lock.
bool isModifierKey(unsigned evdevCode);

// Whether the evdev code is a keyboard's key: no mouse, joystick or other button.
constexpr bool isKeyboardKey(unsigned evdevCode) {
    const bool button =
        (evdevCode >= BTN_MISC && evdevCode < KEY_OK) || evdevCode >= BTN_TRIGGER_HAPPY;
    return evdevCode != KEY_RESERVED && evdevCode < KEY_CNT && !button;
}

// Whether a device is a keyboard, asking hasKey(code) whether it has a key: one with letters,
// or with one of the modifiers (a keypad of Shift and Control alone counts).
template <typename HasKey>
bool looksLikeKeyboard(HasKey hasKey) {
    if (hasKey(KEY_A) || hasKey(KEY_Z)) {
        return true;
    }
    for (unsigned code = KEY_ESC; code < BTN_MISC; ++code) {
        if (isModifierKey(code) && hasKey(code)) {
            return true;
        }
    }
    return false;
}

// What a key did, as evdev numbers it: 0 released, 1 pressed, 2 repeated while held.
enum class KeyAction : std::int32_t { release = 0, press = 1, repeat = 2 };

// One event in the platform's terms: type 10 key down, 11 key up, 12 flags changed.
struct KeyboardEvent {
    std::uint32_t type = 0;
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;
};

// Whether a source asked for events of this type (bit `type` of its event mask).
constexpr bool inEventMask(std::uint64_t eventMask, std::uint32_t type) {
    return type < 64 && (eventMask & (std::uint64_t{1} << type)) != 0;
}

// Follows the keys of one or more keyboards and turns each raw key change into the event the
// platform would give for it. Raw sources report every change of every key, so this is where
// the platform's rules are applied: a modifier's press or release is one flags-changed event
// and never repeats; Caps Lock toggles its lock when pressed; other keys give key down (also
// for each repeat) and key up; a release of a key that is not down gives nothing.
class KeyboardState {
public:
    std::optional<KeyboardEvent> apply(unsigned evdevCode, KeyAction action);
    void setCapsLocked(bool locked) { capsLocked_ = locked; }
    // The flags word of the keys held now.
    std::uint64_t flags() const { return flagsWord(down_, capsLocked_); }

private:
    KeyboardEvent eventFor(std::uint32_t type, unsigned evdevCode) const;

    KeySet down_;
    bool capsLocked_ = false;
};

}  // namespace keyturn::platform::keys
