#include "platform/linux/evdev/modifier_record_reader.h"

#include <linux/input.h>

#include "platform/api/keyboard_events.h"
#include "platform/linux/modkeys/modifier_record.h"

namespace keyturn::platform::evdev {

namespace {

using modkeys::RecordKind;

// All the helper's keys count as one keyboard's.
constexpr KeyboardId kHelperKeyboard = 1;

}  // namespace

ModifierRecordReader::ModifierRecordReader(std::function<void(bool inFront)> inFront)
    : inFront_(std::move(inFront)) {}

std::vector<MonitorEvent> ModifierRecordReader::read(const std::uint8_t* bytes, std::size_t size) {
    std::vector<MonitorEvent> events;
    for (std::size_t at = 0; at < size; ++at) {
        if (!pending_) {
            pending_ = bytes[at];
        } else {
            apply(*pending_, bytes[at], events);
            pending_.reset();
        }
    }
    return events;
}

void ModifierRecordReader::apply(std::uint8_t kind, std::uint8_t value,
                                 std::vector<MonitorEvent>& events) {
    switch (static_cast<RecordKind>(kind)) {
        case RecordKind::released:
        case RecordKind::pressed:
            if (value < modkeys::kReportedKeys.size()) {
                const input_event event{{}, EV_KEY, modkeys::kReportedKeys[value], kind};
                if (const auto decoded = decoder_.decode(kHelperKeyboard, event)) {
                    events.push_back(*decoded);
                }
            }
            break;
        case RecordKind::capsLockLight:
            decoder_.setCapsLocked(value != 0);
            break;
        case RecordKind::paused: {
            const auto released = decoder_.releaseAll();
            events.insert(events.end(), released.begin(), released.end());
            inFront_(false);
            break;
        }
        case RecordKind::resumed:
            inFront_(true);
            break;
        case RecordKind::ready:
            ready_ = true;
            break;
        case RecordKind::otherKeyDown:
            events.push_back({kEventTypeKeyDown, kKeyCodeUnnamed, decoder_.flags()});
            break;
    }
}

}  // namespace keyturn::platform::evdev
