#include "platform/linux/modkeys/modifier_merge.h"

#include "platform/linux/keys/keyboard_state.h"

namespace keyturn::platform::modkeys {

std::vector<ModifierRecord> ModifierMerge::add(int keyboard, const HeldKeys& held) {
    return change(keyboard, held);
}

std::vector<ModifierRecord> ModifierMerge::event(int keyboard, const input_event& event,
                                                 const std::function<HeldKeys()>& readHeld) {
    Keyboard& state = keyboards_[keyboard];
    if (event.type == EV_SYN && event.code == SYN_DROPPED) {
        state.dropping = true;
        return {};
    }
    if (state.dropping) {
        if (event.type != EV_SYN || event.code != SYN_REPORT) {
            return {};
        }
        state.dropping = false;
        return change(keyboard, readHeld());
    }
    if (event.type != EV_KEY || (event.value != 0 && event.value != 1)) {
        return {};
    }
    const auto index = reportedKeyIndex(event.code);
    if (!index) {
        return event.value == 1 && keys::isKeyboardKey(event.code) && modifierHeld()
                   ? std::vector<ModifierRecord>{{RecordKind::otherKeyDown, 0}}
                   : std::vector<ModifierRecord>{};
    }
    HeldKeys held = state.held;
    held.set(*index, event.value == 1);
    return change(keyboard, held);
}

std::vector<ModifierRecord> ModifierMerge::remove(int keyboard) {
    auto records = change(keyboard, {});
    keyboards_.erase(keyboard);
    return records;
}

std::vector<ModifierRecord> ModifierMerge::removeAll() {
    const HeldKeys before = merged();
    keyboards_.clear();
    return differences(before, {});
}

HeldKeys ModifierMerge::merged() const {
    HeldKeys held;
    for (const auto& [keyboard, state] : keyboards_) {
        held |= state.held;
    }
    return held;
}

bool ModifierMerge::modifierHeld() const {
    HeldKeys held = merged();
    held.reset(*reportedKeyIndex(KEY_CAPSLOCK));
    return held.any();
}

std::vector<ModifierRecord> ModifierMerge::change(int keyboard, const HeldKeys& held) {
    const HeldKeys before = merged();
    keyboards_[keyboard].held = held;
    return differences(before, merged());
}

std::vector<ModifierRecord> ModifierMerge::differences(const HeldKeys& before,
                                                       const HeldKeys& after) {
    std::vector<ModifierRecord> records;
    for (const bool pressed : {false, true}) {
        for (std::size_t index = 0; index < after.size(); ++index) {
            if (before[index] != after[index] && after[index] == pressed) {
                records.push_back({pressed ? RecordKind::pressed : RecordKind::released,
                                   static_cast<std::uint8_t>(index)});
            }
        }
    }
    return records;
}

}  // namespace keyturn::platform::modkeys
