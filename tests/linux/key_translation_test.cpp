#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <map>

#include "platform/linux/keys/key_codes.h"

namespace keyturn::platform::keys {
namespace {

// X keycodes as the server reports them (evdev code + 8), with the virtual key code each must
// give: modifiers by side, whatever keysym the layout puts on them (right Alt is AltGr in
// many layouts), and the letters by position.
TEST(KeyTranslationTest, XKeycodesGiveThePlatformsVirtualKeyCodes) {
    struct Case {
        const char* name;
        unsigned xKeycode;
        std::uint16_t virtualCode;
    };
    const Case cases[] = {
        {"Shift_L", 50, 56},
        {"Shift_R", 62, 60},
        {"Control_L", 37, 59},
        {"Control_R", 105, 62},
        {"Alt_L", 64, 58},
        {"Alt_R / AltGr", 108, 61},
        {"Super_L", 133, 55},
        {"Super_R", 134, 54},
        {"Caps_Lock", 66, 57},
        {"A", 38, 0},
        {"S", 39, 1},
        {"D", 40, 2},
        {"Z", 52, 6},
        {"Q", 24, 12},
        {"Y (Z on German keyboards)", 29, 16},
        {"1", 10, 18},
        {"Return", 36, 36},
        {"space", 65, 49},
        {"Escape", 9, 53},
        {"Left", 113, 123},
        {"F1", 67, 122},
        {"KP_0", 90, 82},
        {"less (ISO key)", 94, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(virtualKeyCode(c.xKeycode - kXKeycodeOffset), c.virtualCode);
    }
}

// Two keys with one code would make the engine confuse them; a key without a code must still
// be told apart from every real one.
TEST(KeyTranslationTest, EveryKeyGetsACodeOfItsOwn) {
    std::map<std::uint16_t, unsigned> owners;
    for (unsigned evdevCode = 0; evdevCode < KEY_CNT; ++evdevCode) {
        const std::uint16_t code = virtualKeyCode(evdevCode);
        const auto [owner, fresh] = owners.emplace(code, evdevCode);
        EXPECT_TRUE(fresh) << "evdev " << evdevCode << " and " << owner->second << " share "
                           << code;
    }
    EXPECT_EQ(virtualKeyCode(KEY_SYSRQ), kUnmappedKeyBase + KEY_SYSRQ);
}

}  // namespace
}  // namespace keyturn::platform::keys
