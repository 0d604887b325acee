/*
 * Checks two steps on the way from raw Linux key codes to KeyboardEvents. flagsWord gives the
 * modifier word for a set of held keys and the lock, without any history; KeyboardState::apply
 * takes one change at a time and answers with an event or nothing, depending on what went before.
 * Each test walks a table of rows, and SCOPED_TRACE puts the row's name into a failure. The
 * stateful rows go through play, so the order of their steps matters.
 */
#include "platform/linux/keys/keyboard_state.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

#include "platform/api/keyboard_events.h"

namespace keyturn::platform::keys {

// Compares the whole flags word, so a row fails when the family bit is right but the side bit is
// wrong.
bool operator==(const KeyboardEvent& a, const KeyboardEvent& b) {
    return a.type == b.type && a.keyCode == b.keyCode && a.flags == b.flags;
}

void PrintTo(const KeyboardEvent& event, std::ostream* out) {
    *out << "{" << event.type << ", " << event.keyCode << ", 0x" << std::hex << event.flags << "}";
}

namespace {

constexpr std::uint64_t SH = kFlagShift;
constexpr std::uint64_t CT = kFlagControl;
constexpr std::uint64_t OP = kFlagOption;
constexpr std::uint64_t CM = kFlagCommand;
constexpr std::uint64_t CAPS = kFlagCapsLock;

KeySet held(std::initializer_list<unsigned> codes) {
    KeySet keys;
    for (unsigned code : codes) {
        keys.set(code);
    }
    return keys;
}

// A held modifier gives two bits, its family's and its side's, so both Shifts give three. With all
// eight modifiers held and the lock on, 0x1F207F has thirteen bits set: four families, eight sides
// and the lock. Caps Lock counts by its lock, not by the key being down.
TEST(FlagsWordTest, EachHeldModifierAddsItsFamilyAndItsSide) {
    struct Case {
        const char* name;
        KeySet down;
        bool capsLocked;
        std::uint64_t flags;
    };
    const Case cases[] = {
        {"nothing", held({}), false, 0},
        {"left Control", held({KEY_LEFTCTRL}), false, CT | kFlagLeftControl},
        {"right Control", held({KEY_RIGHTCTRL}), false, CT | kFlagRightControl},
        {"left Shift", held({KEY_LEFTSHIFT}), false, SH | kFlagLeftShift},
        {"right Shift", held({KEY_RIGHTSHIFT}), false, SH | kFlagRightShift},
        {"both Shifts", held({KEY_LEFTSHIFT, KEY_RIGHTSHIFT}), false,
         SH | kFlagLeftShift | kFlagRightShift},
        {"left Super", held({KEY_LEFTMETA}), false, CM | kFlagLeftCommand},
        {"right Super", held({KEY_RIGHTMETA}), false, CM | kFlagRightCommand},
        {"left Alt", held({KEY_LEFTALT}), false, OP | kFlagLeftOption},
        {"right Alt", held({KEY_RIGHTALT}), false, OP | kFlagRightOption},
        {"Caps Lock locked", held({}), true, CAPS},
        {"Caps Lock held, not locked", held({KEY_CAPSLOCK}), false, 0},
        {"letters add nothing", held({KEY_A, KEY_LEFTSHIFT}), false, SH | kFlagLeftShift},
        {"all eight and the lock",
         held({KEY_LEFTCTRL, KEY_RIGHTCTRL, KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_LEFTMETA,
               KEY_RIGHTMETA, KEY_LEFTALT, KEY_RIGHTALT}),
         true, 0x1F207F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(flagsWord(c.down, c.capsLocked), c.flags);
    }
}

struct Step {
    unsigned code;
    KeyAction action;
};

constexpr KeyAction P = KeyAction::press;
constexpr KeyAction R = KeyAction::release;
constexpr KeyAction H = KeyAction::repeat;

// Starts from a fresh KeyboardState on each call, so no held key or lock carries over to the next
// row. A change that apply answers with nothing leaves no entry, so the result can be shorter than
// the steps.
std::vector<KeyboardEvent> play(const std::vector<Step>& steps) {
    KeyboardState state;
    std::vector<KeyboardEvent> events;
    for (const Step& step : steps) {
        if (auto event = state.apply(step.code, step.action)) {
            events.push_back(*event);
        }
    }
    return events;
}

TEST(KeyboardStateTest, RawKeyChangesBecomeThePlatformsEvents) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<KeyboardEvent> events;
    };
    // Event type 12 is a flags change, 10 a key going down and 11 a key going up. In the Caps Lock
    // row six steps give three events: the first press locks, its repeat and release give nothing,
    // A goes down with the lock in its flags, and the second press unlocks with flags 0. KEY_CNT
    // itself is the first code past the range.
    const Case cases[] = {
        {"modifiers are flags changes, the word taken after the change",
         {{KEY_LEFTSHIFT, P}, {KEY_LEFTCTRL, P}, {KEY_LEFTCTRL, R}, {KEY_LEFTSHIFT, R}},
         {{12, 56, SH | kFlagLeftShift},
          {12, 59, SH | CT | kFlagLeftShift | kFlagLeftControl},
          {12, 59, SH | kFlagLeftShift},
          {12, 56, 0}}},
        {"one Shift released while the other is held keeps the family",
         {{KEY_LEFTSHIFT, P}, {KEY_RIGHTSHIFT, P}, {KEY_LEFTSHIFT, R}},
         {{12, 56, SH | kFlagLeftShift},
          {12, 60, SH | kFlagLeftShift | kFlagRightShift},
          {12, 56, SH | kFlagRightShift}}},
        {"a held modifier does not repeat",
         {{KEY_RIGHTALT, P}, {KEY_RIGHTALT, H}, {KEY_RIGHTALT, P}, {KEY_RIGHTALT, R}},
         {{12, 61, OP | kFlagRightOption}, {12, 61, 0}}},
        {"a release of a key that is not down is dropped",
         {{KEY_RIGHTCTRL, R}, {KEY_A, R}, {KEY_LEFTMETA, H}},
         {}},
        {"ordinary keys go down on each repeat and up once",
         {{KEY_LEFTSHIFT, P}, {KEY_A, P}, {KEY_A, H}, {KEY_A, R}, {KEY_A, R}},
         {{12, 56, SH | kFlagLeftShift},
          {10, 0, SH | kFlagLeftShift},
          {10, 0, SH | kFlagLeftShift},
          {11, 0, SH | kFlagLeftShift}}},
        {"Caps Lock toggles its lock when pressed",
         {{KEY_CAPSLOCK, P},
          {KEY_CAPSLOCK, H},
          {KEY_CAPSLOCK, R},
          {KEY_A, P},
          {KEY_CAPSLOCK, P},
          {KEY_CAPSLOCK, R}},
         {{12, 57, CAPS}, {10, 0, CAPS}, {12, 57, 0}}},
        {"codes beyond the key range are ignored", {{KEY_CNT, P}, {KEY_CNT + 10, R}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(play(c.steps), c.events);
    }
}

}  // namespace
}  // namespace keyturn::platform::keys
