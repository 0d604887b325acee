#pragma once

#include <string>

struct udev;
struct udev_device;

namespace keyturn::platform::evdev {

// The seat udev gave the device, or the default seat.
std::string seatOf(udev_device* device);

// The seat of the device node at path, as udev knows it; the default seat for a node udev
// does not know (or without udev).
std::string seatOfNode(udev* context, const std::string& path);

}  // namespace keyturn::platform::evdev
