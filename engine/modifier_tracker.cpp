#include "engine/modifier_tracker.h"

#include "engine/engine_state.h"
#include "platform/api/keyboard_events.h"

namespace keyturn {

namespace {

// One modifier family: its bit in the flags word and its key flags.
struct Family {
    std::uint64_t bit;
    bool* left;
    bool* right;
    bool* familyDown;
};

enum FamilyIndex { shiftFamily, controlFamily, commandFamily, optionFamily };

// In the order families are cleared: Shift, Control, Command, Option.
const Family kFamilies[] = {
    {platform::kFlagShift, &leftShiftDown, &rightShiftDown, &shiftDown},
    {platform::kFlagControl, &leftControlDown, &rightControlDown, &controlDown},
    {platform::kFlagCommand, &leftCommandDown, &rightCommandDown, &commandDown},
    {platform::kFlagOption, &leftOptionDown, &rightOptionDown, &optionDown},
};

// The modifier keys whose own events set a side flag. Caps Lock is not tracked.
struct TrackedKey {
    std::int64_t keyCode;
    std::uint64_t familyBit;
    bool* sideFlag;
};

const TrackedKey kTrackedKeys[] = {
    {platform::kKeyCodeRightCommand, platform::kFlagCommand, &rightCommandDown},
    {platform::kKeyCodeLeftCommand, platform::kFlagCommand, &leftCommandDown},
    {platform::kKeyCodeLeftShift, platform::kFlagShift, &leftShiftDown},
    {platform::kKeyCodeLeftOption, platform::kFlagOption, &leftOptionDown},
    {platform::kKeyCodeLeftControl, platform::kFlagControl, &leftControlDown},
    {platform::kKeyCodeRightShift, platform::kFlagShift, &rightShiftDown},
    {platform::kKeyCodeRightOption, platform::kFlagOption, &rightOptionDown},
    {platform::kKeyCodeRightControl, platform::kFlagControl, &rightControlDown},
};

enum class Side { either, left, right };

struct Key2Parts {
    FamilyIndex family;
    Side side;
};

// Indexed by Key2Option: control, command, option, each as any, left, right.
constexpr Key2Parts kKey2Parts[] = {
    {controlFamily, Side::either}, {controlFamily, Side::left}, {controlFamily, Side::right},
    {commandFamily, Side::either}, {commandFamily, Side::left}, {commandFamily, Side::right},
    {optionFamily, Side::either},  {optionFamily, Side::left},  {optionFamily, Side::right},
};

// Indexed by ShiftOption: any, left, right.
constexpr Side kShiftSides[] = {Side::either, Side::left, Side::right};

bool sideDown(Side side, bool leftDown, bool rightDown) {
    switch (side) {
        case Side::left:
            return leftDown;
        case Side::right:
            return rightDown;
        case Side::either:
            break;
    }
    return leftDown || rightDown;
}

}  // namespace

void updateModifierState(std::uint64_t flags, std::int64_t keyCode) {
    for (const TrackedKey& key : kTrackedKeys) {
        if (key.keyCode == keyCode) {
            *key.sideFlag = (flags & key.familyBit) != 0;
        }
    }
    // A family whose bit is clear has no key down, whatever the side flags remember.
    for (const Family& family : kFamilies) {
        if ((flags & family.bit) == 0) {
            *family.left = false;
            *family.right = false;
        }
    }
    shiftDown = leftShiftDown || rightShiftDown;
    matchedShiftDown = sideDown(kShiftSides[selectedShiftOption], leftShiftDown, rightShiftDown);
    controlDown = leftControlDown || rightControlDown;
    commandDown = leftCommandDown || rightCommandDown;
    optionDown = leftOptionDown || rightOptionDown;
    selectedKey2Down = matchedKey2State();
    extraModifierDown = hasExtraModifierDown();
}

bool matchedKey2State() {
    const Key2Parts parts = kKey2Parts[selectedKey2Option];
    const Family& family = kFamilies[parts.family];
    return sideDown(parts.side, *family.left, *family.right);
}

bool hasExtraModifierDown() {
    const Key2Parts parts = kKey2Parts[selectedKey2Option];
    const Family& own = kFamilies[parts.family];
    bool otherSideDown =
        (parts.side == Side::left && *own.right) || (parts.side == Side::right && *own.left);
    for (FamilyIndex index : {controlFamily, commandFamily, optionFamily}) {
        if (index != parts.family && *kFamilies[index].familyDown) {
            return true;
        }
    }
    return otherSideDown;
}

}  // namespace keyturn
