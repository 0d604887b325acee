// The test build's devices: every FIFO in the device directory is a keyboard, its events
// written into it by the test as struct input_event records. What the driver would tell of
// the held keys and the lights is the file beside it, "<name>.held": input_event records too,
// a key record for each held key and an LED record for Caps Lock's light.

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/linux/modkeys/input_device.h"

namespace keyturn::platform::modkeys {

namespace {

std::vector<input_event> readHeldFile(const std::string& devicePath) {
    std::vector<input_event> events;
    const int descriptor = ::open((devicePath + ".held").c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return events;
    }
    input_event event{};
    while (::read(descriptor, &event, sizeof event) == static_cast<ssize_t>(sizeof event)) {
        events.push_back(event);
    }
    ::close(descriptor);
    return events;
}

}  // namespace

InputDevice::Kind InputDevice::inspect(int descriptor) {
    struct stat status {};
    const bool fifo = ::fstat(descriptor, &status) == 0 && S_ISFIFO(status.st_mode);
    return {.keyboard = fifo, .capsLockLight = fifo};
}

HeldKeys InputDevice::heldKeys() const {
    HeldKeys held;
    for (const input_event& event : readHeldFile(path_)) {
        if (const auto index = reportedKeyIndex(event.code); index && event.type == EV_KEY) {
            held.set(*index, event.value != 0);
        }
    }
    return held;
}

std::optional<bool> InputDevice::capsLockLight() const {
    std::optional<bool> light;
    for (const input_event& event : readHeldFile(path_)) {
        if (event.type == EV_LED && event.code == LED_CAPSL) {
            light = event.value != 0;
        }
    }
    return light;
}

}  // namespace keyturn::platform::modkeys
