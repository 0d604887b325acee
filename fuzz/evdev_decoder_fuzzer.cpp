// The evdev decoder on any stream of input events from up to four keyboards (the input cut into
// type, code and value; the type's top two bits pick the keyboard, and a type of all ones
// unplugs it): only key events come out, of the three kinds the engine knows, with the
// monitor's flag bits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <linux/input.h>

#include "platform/api/keyboard_events.h"
#include "platform/linux/evdev/evdev_decoder.h"

namespace {

using namespace keyturn::platform;

constexpr std::uint16_t kTypeBits = 0x3fff;

void check(const MonitorEvent& decoded) {
    const bool knownType = decoded.type == kEventTypeKeyDown || decoded.type == kEventTypeKeyUp ||
                           decoded.type == kEventTypeFlagsChanged;
    if (!knownType || (decoded.modifierFlags & ~(kFlagCapsLock | kFamilyFlags)) != 0) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kRecord = sizeof(std::uint16_t) * 2 + sizeof(std::int32_t);
    evdev::EvdevDecoder decoder;
    for (std::size_t at = 0; at + kRecord <= size; at += kRecord) {
        input_event event{};
        std::memcpy(&event.type, data + at, sizeof event.type);
        std::memcpy(&event.code, data + at + 2, sizeof event.code);
        std::memcpy(&event.value, data + at + 4, sizeof event.value);
        const evdev::KeyboardId keyboard = event.type >> 14;
        event.type &= kTypeBits;
        if (event.type == kTypeBits) {
            for (const MonitorEvent& released : decoder.releaseKeyboard(keyboard)) {
                check(released);
            }
            continue;
        }
        const auto decoded = decoder.decode(keyboard, event);
        if (!decoded) {
            continue;
        }
        if (event.type != EV_KEY) {
            std::abort();
        }
        check(*decoded);
    }
    return 0;
}
