#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <linux/input-event-codes.h>
#include <optional>

namespace keyturn::platform::modkeys {

// What the modifier-key helper (orvane-keyturn-modkeys) tells the program, one fixed-size record
// at a time on a socket of the program's. A record names one of the keys below by its place in
// the table, never by a key code; every other key is at most "another key went down", without
// saying which, and only while a modifier is held. A record carries no time, count or keyboard.

// The keys the helper reports: the eight modifiers, each with its side, and Caps Lock.
inline constexpr std::array<std::uint16_t, 9> kReportedKeys = {
    KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_LEFTCTRL,  KEY_RIGHTCTRL, KEY_LEFTALT,
    KEY_RIGHTALT,  KEY_LEFTMETA,   KEY_RIGHTMETA, KEY_CAPSLOCK,
};

enum class RecordKind : std::uint8_t {
    // The key (the place in kReportedKeys) went up, or down, on any keyboard of the seat.
    released = 0,
    pressed = 1,
    // Caps Lock's light as a keyboard shows it when it is opened: value 1 lit, 0 dark.
    capsLockLight = 2,
    // The session left the front of the seat: the keyboards are closed and nothing comes until
    // resumed. Held keys were released before.
    paused = 3,
    // The session is in front again and the keyboards are open; the keys then held follow as
    // presses.
    resumed = 4,
    // Set-up is done: the keys held at the start were sent as presses before this record.
    ready = 5,
    // A key that is none of the table's went down (not a repeat) while one of the eight
    // modifiers was held; value 0. Never sent at other times.
    otherKeyDown = 6,
};

struct ModifierRecord {
    RecordKind kind = RecordKind::released;
    // The key's place in kReportedKeys, or the light's state; 0 for the other kinds.
    std::uint8_t value = 0;
};
static_assert(sizeof(ModifierRecord) == 2);

// The helper's socket: this descriptor in the helper's process.
inline constexpr int kHelperSocket = 3;

// The helper's file name; it is installed beside the application bundle.
inline constexpr const char* kHelperName = "orvane-keyturn-modkeys";

// The place of an evdev key code in kReportedKeys; none for every other key.
constexpr std::optional<std::size_t> reportedKeyIndex(unsigned code) {
    for (std::size_t index = 0; index < kReportedKeys.size(); ++index) {
        if (kReportedKeys[index] == code) {
            return index;
        }
    }
    return std::nullopt;
}

}  // namespace keyturn::platform::modkeys
