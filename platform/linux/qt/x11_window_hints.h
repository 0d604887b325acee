#pragma once

// What the window manager is asked about a window beyond what Qt offers.

#include <QWidget>

namespace keyturn::platform::qt {

// Asks for the window on every desktop (EWMH: desktop 0xFFFFFFFF and the sticky state), to be
// called before the window is shown. Does nothing outside X11.
void showOnAllDesktops(QWidget& window);

}  // namespace keyturn::platform::qt
