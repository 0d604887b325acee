#include "platform/linux/qt/x11_keyboard_state_notices.h"

#include "platform/linux/qt/x11_display.h"

// After Qt: Xlib defines macros (None, Bool, Status) that Qt's headers use as names.
#include <X11/XKBlib.h>

namespace keyturn::platform::qt {

void hearOnlyGroupAndLockChanges() {
    Display* display = qtX11Display();
    if (display == nullptr) {
        return;
    }
    constexpr unsigned long kKept = XkbGroupStateMask | XkbModifierLockMask | XkbModifierLatchMask;
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbAllStateComponentsMask, kKept);
    // A flush alone leaves the request in the server's queue of our connection, which the
    // server may serve after requests other clients sent later: key presses made through another
    // connection just after this returned would still be heard.
    XSync(display, False);
}

}  // namespace keyturn::platform::qt
