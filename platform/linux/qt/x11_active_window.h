#pragma once

// The active window as the window manager names it on the root window (EWMH).

#include "platform/api/active_window.h"

namespace keyturn::platform::qt {

class X11ActiveWindow : public ActiveWindow {
public:
    // _NET_ACTIVE_WINDOW's _NET_WM_STATE holds _NET_WM_STATE_FULLSCREEN. False outside X11,
    // without a window manager that names the active window, or when it went meanwhile.
    bool isFullScreen() override;
};

}  // namespace keyturn::platform::qt
