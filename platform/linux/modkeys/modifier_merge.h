#pragma once

#include <bitset>
#include <functional>
#include <linux/input.h>
#include <map>
#include <vector>

#include "platform/linux/modkeys/modifier_record.h"

namespace keyturn::platform::modkeys {

// The reported keys a keyboard holds, by their place in kReportedKeys.
using HeldKeys = std::bitset<kReportedKeys.size()>;

// The held reported keys of every open keyboard, merged as one keyboard: a key is down while
// any keyboard holds it, and only a change of that gives a record. Every other key's press gives
// the anonymous "another key went down" while one of the eight modifiers is held (on any
// keyboard), and nothing otherwise; its repeats and releases, buttons, and every event that is
// not a key's, are dropped here. Keyboards are named by any number the caller
// chooses.
class ModifierMerge {
public:
    // A keyboard was opened holding these keys.
    std::vector<ModifierRecord> add(int keyboard, const HeldKeys& held);
    // One event of the keyboard. After a dropped-events report the events up to the next
    // report are incomplete: they are skipped and the keys are read again (readHeld) instead.
    std::vector<ModifierRecord> event(int keyboard, const input_event& event,
                                      const std::function<HeldKeys()>& readHeld);
    // The keyboard is gone (or closed): the keys only it held are released.
    std::vector<ModifierRecord> remove(int keyboard);
    // Every keyboard is closed.
    std::vector<ModifierRecord> removeAll();

private:
    struct Keyboard {
        HeldKeys held;
        bool dropping = false;
    };

    HeldKeys merged() const;
    // Whether any keyboard holds one of the eight modifiers (Caps Lock is none).
    bool modifierHeld() const;
    // Records the keyboard's new keys; the records of the merged keys that changed.
    std::vector<ModifierRecord> change(int keyboard, const HeldKeys& held);
    // The records from one merged state to another: releases first, each in the table's order
    // (Shift first, so that the end of a held combination never reads as a tap of its second
    // key).
    static std::vector<ModifierRecord> differences(const HeldKeys& before, const HeldKeys& after);

    std::map<int, Keyboard> keyboards_;
};

}  // namespace keyturn::platform::modkeys
