// The keyboards' event devices as the kernel gives them: what they are is asked with libevdev
// once, when opened; their keys and lights with the read-only EVIOCGKEY and EVIOCGLED.

#include <climits>
#include <libevdev/libevdev.h>
#include <sys/ioctl.h>

#include "platform/linux/keys/keyboard_state.h"
#include "platform/linux/modkeys/input_device.h"

namespace keyturn::platform::modkeys {

namespace {

// Whether bit `bit` is set in a bit array as the kernel fills them (longs, low bit first).
template <std::size_t N>
bool bitSet(const unsigned long (&bits)[N], unsigned bit) {
    constexpr unsigned kLongBits = sizeof(unsigned long) * CHAR_BIT;
    return bit / kLongBits < N && ((bits[bit / kLongBits] >> (bit % kLongBits)) & 1UL) != 0;
}

}  // namespace

InputDevice::Kind InputDevice::inspect(int descriptor) {
    libevdev* device = nullptr;
    if (libevdev_new_from_fd(descriptor, &device) != 0) {
        return {};
    }
    const Kind kind{
        .keyboard = keys::looksLikeKeyboard(
            [device](unsigned code) { return libevdev_has_event_code(device, EV_KEY, code) == 1; }),
        .capsLockLight = libevdev_has_event_code(device, EV_LED, LED_CAPSL) == 1,
    };
    libevdev_free(device);
    return kind;
}

HeldKeys InputDevice::heldKeys() const {
    unsigned long bits[(KEY_MAX + 1 + sizeof(unsigned long) * CHAR_BIT - 1) /
                       (sizeof(unsigned long) * CHAR_BIT)] = {};
    HeldKeys held;
    if (::ioctl(descriptor_, EVIOCGKEY(sizeof bits), bits) < 0) {
        return held;
    }
    for (std::size_t index = 0; index < kReportedKeys.size(); ++index) {
        held.set(index, bitSet(bits, kReportedKeys[index]));
    }
    return held;
}

std::optional<bool> InputDevice::capsLockLight() const {
    unsigned long bits[1] = {};
    if (!hasCapsLockLight_ || ::ioctl(descriptor_, EVIOCGLED(sizeof bits), bits) < 0) {
        return std::nullopt;
    }
    return bitSet(bits, LED_CAPSL);
}

}  // namespace keyturn::platform::modkeys
