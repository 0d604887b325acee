#include "platform/linux/evdev/evdev_decoder.h"

#include "platform/api/keyboard_events.h"

namespace keyturn::platform::evdev {

namespace {

// The monitor's modifier flags: Caps Lock and the four families, no side bits.
constexpr std::uint64_t kMonitorFlags = kFlagCapsLock | kFamilyFlags;

bool isKeyboardKey(unsigned code) {
    const bool button = (code >= BTN_MISC && code < KEY_OK) || code >= BTN_TRIGGER_HAPPY;
    return code != KEY_RESERVED && !button;
}

}  // namespace

std::optional<MonitorEvent> EvdevDecoder::decode(const input_event& event) {
    if (event.type != EV_KEY || !isKeyboardKey(event.code) || event.value < 0 ||
        event.value > static_cast<int>(keys::KeyAction::repeat)) {
        return std::nullopt;
    }
    const auto key = state_.apply(event.code, static_cast<keys::KeyAction>(event.value));
    if (!key) {
        return std::nullopt;
    }
    return MonitorEvent{key->type, key->keyCode, key->flags & kMonitorFlags};
}

}  // namespace keyturn::platform::evdev
