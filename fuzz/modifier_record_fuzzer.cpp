// The modifier-key helper's records as the program reads them, from any bytes cut into reads
// of any length (the first byte of each read gives the length of the next): only
// flags-changed events of the helper's keys, and key downs of the unnamed key, come out, with
// the monitor's flag bits.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/api/keyboard_events.h"
#include "platform/linux/evdev/modifier_record_reader.h"
#include "platform/linux/keys/key_codes.h"
#include "platform/linux/modkeys/modifier_record.h"

namespace {

using namespace keyturn::platform;

bool isHelperKey(std::uint16_t keyCode) {
    for (const std::uint16_t code : modkeys::kReportedKeys) {
        if (keys::virtualKeyCode(code) == keyCode) {
            return true;
        }
    }
    return false;
}

bool isHelperEvent(const MonitorEvent& event) {
    return (event.type == kEventTypeFlagsChanged && isHelperKey(event.keyCode)) ||
           (event.type == kEventTypeKeyDown && event.keyCode == kKeyCodeUnnamed);
}

void check(const MonitorEvent& event) {
    if (!isHelperEvent(event) || (event.modifierFlags & ~(kFlagCapsLock | kFamilyFlags)) != 0) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    evdev::ModifierRecordReader reader([](bool) {});
    for (std::size_t at = 0; at < size;) {
        const std::size_t length = std::min<std::size_t>(data[at] % 8, size - at - 1);
        ++at;
        for (const MonitorEvent& event : reader.read(data + at, length)) {
            check(event);
        }
        at += length;
    }
    for (const MonitorEvent& event : reader.releaseAll()) {
        check(event);
    }
    return 0;
}
