#include "platform/linux/qt/x11_active_window.h"

#include "platform/linux/qt/x11_display.h"
#include "platform/linux/qt/x11_properties.h"

// After Qt: Xlib defines macros (None, Bool, Status) that Qt's headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace keyturn::platform::qt {

// A window that went meanwhile has no state: Qt's connection reports no Xlib errors.
bool X11ActiveWindow::isFullScreen() {
    Display* display = qtX11Display();
    if (display == nullptr) {
        return false;
    }
    const auto active =
        longValuesOfProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (active.empty() || active.front() == 0) {
        return false;
    }
    const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    for (const unsigned long state :
         longValuesOfProperty(display, active.front(), "_NET_WM_STATE", XA_ATOM)) {
        if (state == fullScreen) {
            return true;
        }
    }
    return false;
}

}  // namespace keyturn::platform::qt
