#include "platform/linux/keys/keyboard_state.h"

#include "platform/api/event_sources.h"
#include "platform/linux/keys/key_codes.h"

namespace keyturn::platform::keys {

namespace {

struct ModifierBits {
    unsigned evdevCode;
    std::uint64_t bits;
};

constexpr ModifierBits kModifiers[] = {
    {KEY_LEFTCTRL, kFlagControl | kFlagLeftControl},
    {KEY_RIGHTCTRL, kFlagControl | kFlagRightControl},
    {KEY_LEFTSHIFT, kFlagShift | kFlagLeftShift},
    {KEY_RIGHTSHIFT, kFlagShift | kFlagRightShift},
    {KEY_LEFTALT, kFlagOption | kFlagLeftOption},
    {KEY_RIGHTALT, kFlagOption | kFlagRightOption},
    {KEY_LEFTMETA, kFlagCommand | kFlagLeftCommand},
    {KEY_RIGHTMETA, kFlagCommand | kFlagRightCommand},
};

}  // namespace

bool isModifierKey(unsigned evdevCode) {
    if (evdevCode == KEY_CAPSLOCK) {
        return true;
    }
    for (const auto& modifier : kModifiers) {
        if (modifier.evdevCode == evdevCode) {
            return true;
        }
    }
    return false;
}

std::uint64_t flagsWord(const KeySet& down, bool capsLocked) {
    std::uint64_t flags = capsLocked ? kFlagCapsLock : 0;
    for (const auto& modifier : kModifiers) {
        if (down[modifier.evdevCode]) {
            flags |= modifier.bits;
        }
    }
    return flags;
}

std::optional<KeyboardEvent> KeyboardState::apply(unsigned evdevCode, KeyAction action) {
    if (evdevCode >= down_.size()) {
        return std::nullopt;
    }
    const bool wasDown = down_[evdevCode];
    const bool modifier = isModifierKey(evdevCode);
    if (action == KeyAction::release) {
        if (!wasDown) {
            return std::nullopt;
        }
        down_.reset(evdevCode);
        if (evdevCode == KEY_CAPSLOCK) {
            // The lock changed when the key went down; its release changes nothing.
            return std::nullopt;
        }
        return eventFor(modifier ? kEventTypeFlagsChanged : kEventTypeKeyUp, evdevCode);
    }
    if (!modifier) {
        down_.set(evdevCode);
        return eventFor(kEventTypeKeyDown, evdevCode);
    }
    if (wasDown || action == KeyAction::repeat) {
        return std::nullopt;
    }
    down_.set(evdevCode);
    if (evdevCode == KEY_CAPSLOCK) {
        capsLocked_ = !capsLocked_;
    }
    return eventFor(kEventTypeFlagsChanged, evdevCode);
}

KeyboardEvent KeyboardState::eventFor(std::uint32_t type, unsigned evdevCode) const {
    return {type, virtualKeyCode(evdevCode), flags()};
}

}  // namespace keyturn::platform::keys
