#include "platform/linux/modkeys/input_device.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace keyturn::platform::modkeys {

std::unique_ptr<InputDevice> InputDevice::open(const std::string& path, Refusal& refusal) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        refusal = errno == EACCES || errno == EPERM ? Refusal::notPermitted : Refusal::notAKeyboard;
        return nullptr;
    }
    const Kind kind = inspect(descriptor);
    if (!kind.keyboard) {
        ::close(descriptor);
        refusal = Refusal::notAKeyboard;
        return nullptr;
    }
    refusal = Refusal::none;
    return std::unique_ptr<InputDevice>(new InputDevice(path, descriptor, kind.capsLockLight));
}

InputDevice::~InputDevice() {
    ::close(descriptor_);
}

}  // namespace keyturn::platform::modkeys
