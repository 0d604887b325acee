#include "platform/linux/evdev/device_seat.h"

#include <libudev.h>
#include <sys/stat.h>

#include "platform/linux/evdev/login_session.h"

namespace keyturn::platform::evdev {

std::string seatOf(udev_device* device) {
    const char* seat = device ? udev_device_get_property_value(device, "ID_SEAT") : nullptr;
    return seat != nullptr && *seat != '\0' ? seat : kDefaultSeat;
}

std::string seatOfNode(udev* context, const std::string& path) {
    struct stat status {};
    if (!context || ::stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) {
        return kDefaultSeat;
    }
    udev_device* device = udev_device_new_from_devnum(context, 'c', status.st_rdev);
    std::string seat = seatOf(device);
    if (device) {
        udev_device_unref(device);
    }
    return seat;
}

}  // namespace keyturn::platform::evdev
