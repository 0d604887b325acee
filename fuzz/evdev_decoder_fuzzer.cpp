// The evdev decoder on any stream of input events (the input cut into type, code and value):
// only key events come out, of the three kinds the engine knows, with the monitor's flag bits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <linux/input.h>

#include "platform/api/keyboard_events.h"
#include "platform/linux/evdev/evdev_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace keyturn::platform;
    constexpr std::size_t kRecord = sizeof(std::uint16_t) * 2 + sizeof(std::int32_t);
    evdev::EvdevDecoder decoder;
    for (std::size_t at = 0; at + kRecord <= size; at += kRecord) {
        input_event event{};
        std::memcpy(&event.type, data + at, sizeof event.type);
        std::memcpy(&event.code, data + at + 2, sizeof event.code);
        std::memcpy(&event.value, data + at + 4, sizeof event.value);
        const auto decoded = decoder.decode(event);
        if (!decoded) {
            continue;
        }
        const bool knownType = decoded->type == kEventTypeKeyDown ||
                               decoded->type == kEventTypeKeyUp ||
                               decoded->type == kEventTypeFlagsChanged;
        if (event.type != EV_KEY || !knownType ||
            (decoded->modifierFlags & ~(kFlagCapsLock | kFamilyFlags)) != 0) {
            std::abort();
        }
    }
    return 0;
}
