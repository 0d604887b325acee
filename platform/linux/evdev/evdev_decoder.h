#pragma once

#include <linux/input.h>
#include <map>
#include <optional>
#include <vector>

#include "platform/api/event_sources.h"
#include "platform/linux/keys/keyboard_state.h"

namespace keyturn::platform::evdev {

// Which keyboard an input event came from, as the monitor numbers them.
using KeyboardId = unsigned;

// Turns the input events of keyboards into monitor events, following the keys across all of
// them as one keyboard: a key is down while any keyboard holds it. Only key events count;
// synchronisation, scan codes, LEDs and mouse buttons give nothing. A held ordinary key's
// autorepeat gives key down again, as on the platform; a modifier's does not.
class EvdevDecoder {
public:
    std::optional<MonitorEvent> decode(KeyboardId keyboard, const input_event& event);
    // Lets go of the keys the keyboard held (it was unplugged: their releases will never
    // come), those another keyboard still holds excepted; the events that gives, in order.
    // Shift goes first, so that the end of a held combination never reads as a tap of its
    // second key.
    std::vector<MonitorEvent> releaseKeyboard(KeyboardId keyboard);
    // The same for every keyboard (the session is no longer in front).
    std::vector<MonitorEvent> releaseAll();
    void setCapsLocked(bool locked) { state_.setCapsLocked(locked); }
    // The monitor's modifier flags of the keys held now.
    std::uint64_t flags() const;

private:
    bool heldElsewhere(KeyboardId keyboard, unsigned code) const;
    std::optional<MonitorEvent> apply(unsigned code, keys::KeyAction action);

    keys::KeyboardState state_;
    std::map<KeyboardId, keys::KeySet> heldBy_;
};

}  // namespace keyturn::platform::evdev
