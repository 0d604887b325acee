#include "platform/linux/qt/x11_window_hints.h"

#include "platform/linux/qt/x11_display.h"

// After Qt: Xlib defines macros (None, Bool, Status) that Qt's headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace keyturn::platform::qt {

void showOnAllDesktops(QWidget& window) {
    Display* display = qtX11Display();
    if (display == nullptr) {
        return;
    }
    const auto id = static_cast<::Window>(window.winId());
    const long allDesktops = 0xFFFFFFFF;
    XChangeProperty(display, id, XInternAtom(display, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&allDesktops), 1);
    // Qt adds its own states to these when it maps the window.
    const Atom sticky = XInternAtom(display, "_NET_WM_STATE_STICKY", False);
    XChangeProperty(display, id, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&sticky), 1);
    XFlush(display);
}

}  // namespace keyturn::platform::qt
