#pragma once

// Reading a window's property of 32-bit values, as the window manager's hints are.

#include <vector>

#include "platform/linux/qt/x11_display.h"

namespace keyturn::platform::qt {

// The values of the window's property (Xlib's Window and Atom are unsigned longs); none when
// it is missing, of another type, or the window is gone. At most 64 values are read.
std::vector<unsigned long> longValuesOfProperty(Display* display, unsigned long window,
                                                const char* name, unsigned long type);

}  // namespace keyturn::platform::qt
