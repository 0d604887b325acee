#include "platform/linux/x11/x_connection_loss.h"

#include <X11/Xlib.h>
#include <utility>

namespace keyturn::platform::x11 {

namespace {

// Xlib's handlers are per process, so ours is too.
ConnectionLossHandler installedHandler;

int connectionLost(Display* display) {
    installedHandler(DisplayString(display));
    return 0;
}

}  // namespace

void handleConnectionLoss(ConnectionLossHandler handler) {
    installedHandler = std::move(handler);
    XSetIOErrorHandler(installedHandler ? connectionLost : nullptr);
}

}  // namespace keyturn::platform::x11
