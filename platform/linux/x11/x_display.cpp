#include "platform/linux/x11/x_display.h"

#include <X11/Xlib.h>

namespace keyturn::platform::x11 {

void DisplayCloser::operator()(_XDisplay* display) const {
    XCloseDisplay(display);
}

DisplayPtr openDisplay() {
    return DisplayPtr(XOpenDisplay(nullptr));
}

}  // namespace keyturn::platform::x11
