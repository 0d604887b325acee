#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/api/event_sources.h"
#include "platform/linux/evdev/evdev_decoder.h"

namespace keyturn::platform::evdev {

// Turns the modifier-key helper's records into monitor events, through the same decoder as the
// keyboards read directly: the helper's keys are those of one keyboard. "Another key went down"
// becomes a key down of the unnamed key code. Bytes may come split anywhere; a record of an
// unknown kind, or naming no key of the helper's table, gives nothing.
class ModifierRecordReader {
public:
    // inFront is called when the helper says the session left the front (false; what was held
    // is released first) or came back (true).
    explicit ModifierRecordReader(std::function<void(bool inFront)> inFront);

    std::vector<MonitorEvent> read(const std::uint8_t* bytes, std::size_t size);
    // Whether the helper said its set-up is done.
    bool ready() const { return ready_; }
    // Lets go of every held key (the helper is gone).
    std::vector<MonitorEvent> releaseAll() { return decoder_.releaseAll(); }

private:
    void apply(std::uint8_t kind, std::uint8_t value, std::vector<MonitorEvent>& events);

    std::function<void(bool)> inFront_;
    EvdevDecoder decoder_;
    std::optional<std::uint8_t> pending_;
    bool ready_ = false;
};

}  // namespace keyturn::platform::evdev
