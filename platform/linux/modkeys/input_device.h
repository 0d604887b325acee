#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/modkeys/modifier_merge.h"

namespace keyturn::platform::modkeys {

// One keyboard's event device, opened read-only and never grabbed. Its events are read from
// descriptor() as struct input_event records.
class InputDevice {
public:
    enum class Refusal { none, notAKeyboard, notPermitted };

    // The device at path when it is a keyboard that can be read; otherwise none, and why.
    static std::unique_ptr<InputDevice> open(const std::string& path, Refusal& refusal);
    ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    int descriptor() const { return descriptor_; }
    // The reported keys the device holds now, as its driver tells.
    HeldKeys heldKeys() const;
    // Whether Caps Lock's light is on; none for a keyboard without that light.
    std::optional<bool> capsLockLight() const;

private:
    // What the device at the opened descriptor is: a keyboard or not, with Caps Lock's light
    // or not.
    struct Kind {
        bool keyboard = false;
        bool capsLockLight = false;
    };
    static Kind inspect(int descriptor);

    InputDevice(std::string path, int descriptor, bool hasCapsLockLight)
        : path_(std::move(path)), descriptor_(descriptor), hasCapsLockLight_(hasCapsLockLight) {}

    std::string path_;
    int descriptor_;
    bool hasCapsLockLight_;
};

}  // namespace keyturn::platform::modkeys
