#pragma once

#include <linux/input.h>
#include <optional>

#include "platform/api/event_sources.h"
#include "platform/linux/keys/keyboard_state.h"

namespace keyturn::platform::evdev {

// Turns the input events of keyboards into monitor events, following the keys across all of
// them as one keyboard. Only key events count; synchronisation, scan codes, LEDs and mouse
// buttons give nothing. A held ordinary key's autorepeat gives key down again, as on the
// platform; a modifier's does not.
class EvdevDecoder {
public:
    std::optional<MonitorEvent> decode(const input_event& event);
    void setCapsLocked(bool locked) { state_.setCapsLocked(locked); }

private:
    keys::KeyboardState state_;
};

}  // namespace keyturn::platform::evdev
