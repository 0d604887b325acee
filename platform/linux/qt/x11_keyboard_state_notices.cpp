#include "platform/linux/qt/x11_keyboard_state_notices.h"

#include <QGuiApplication>

// After Qt: Xlib defines macros (None, Bool, Status) that Qt's headers use as names.
#include <X11/XKBlib.h>

namespace keyturn::platform::qt {

void hearOnlyGroupAndLockChanges() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr) {
        return;
    }
    constexpr unsigned long kKept = XkbGroupStateMask | XkbModifierLockMask | XkbModifierLatchMask;
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbAllStateComponentsMask, kKept);
    XFlush(display);
}

}  // namespace keyturn::platform::qt
