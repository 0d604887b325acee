#include "platform/linux/evdev/evdev_decoder.h"

#include "platform/api/keyboard_events.h"

namespace keyturn::platform::evdev {

namespace {

// The monitor's modifier flags: Caps Lock and the four families, no side bits.
constexpr std::uint64_t kMonitorFlags = kFlagCapsLock | kFamilyFlags;

bool isShift(unsigned code) {
    return code == KEY_LEFTSHIFT || code == KEY_RIGHTSHIFT;
}

}  // namespace

std::optional<MonitorEvent> EvdevDecoder::decode(KeyboardId keyboard, const input_event& event) {
    if (event.type != EV_KEY || !keys::isKeyboardKey(event.code) || event.value < 0 ||
        event.value > static_cast<int>(keys::KeyAction::repeat)) {
        return std::nullopt;
    }
    const auto action = static_cast<keys::KeyAction>(event.value);
    keys::KeySet& held = heldBy_[keyboard];
    if (action != keys::KeyAction::release) {
        held.set(event.code);
    } else {
        held.reset(event.code);
        if (heldElsewhere(keyboard, event.code)) {
            return std::nullopt;
        }
    }
    return apply(event.code, action);
}

std::vector<MonitorEvent> EvdevDecoder::releaseKeyboard(KeyboardId keyboard) {
    const auto found = heldBy_.find(keyboard);
    if (found == heldBy_.end()) {
        return {};
    }
    const keys::KeySet held = found->second;
    heldBy_.erase(found);
    std::vector<MonitorEvent> released;
    for (const bool shiftsFirst : {true, false}) {
        for (unsigned code = 0; code < held.size(); ++code) {
            if (held[code] && isShift(code) == shiftsFirst && !heldElsewhere(keyboard, code)) {
                if (auto event = apply(code, keys::KeyAction::release)) {
                    released.push_back(*event);
                }
            }
        }
    }
    return released;
}

std::vector<MonitorEvent> EvdevDecoder::releaseAll() {
    keys::KeySet held;
    for (const auto& [keyboard, keys] : heldBy_) {
        held |= keys;
    }
    // Every key as held by one keyboard, which then goes.
    heldBy_.clear();
    constexpr KeyboardId kAll = 0;
    heldBy_[kAll] = held;
    return releaseKeyboard(kAll);
}

bool EvdevDecoder::heldElsewhere(KeyboardId keyboard, unsigned code) const {
    for (const auto& [other, keys] : heldBy_) {
        if (other != keyboard && keys[code]) {
            return true;
        }
    }
    return false;
}

std::uint64_t EvdevDecoder::flags() const {
    return state_.flags() & kMonitorFlags;
}

std::optional<MonitorEvent> EvdevDecoder::apply(unsigned code, keys::KeyAction action) {
    const auto key = state_.apply(code, action);
    if (!key) {
        return std::nullopt;
    }
    return MonitorEvent{key->type, key->keyCode, key->flags & kMonitorFlags};
}

}  // namespace keyturn::platform::evdev
