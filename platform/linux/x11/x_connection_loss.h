#pragma once

#include <functional>
#include <string>

namespace keyturn::platform::x11 {

// Called when an X connection of the process breaks (the server ended or went away), with the
// display's name, from inside Xlib. It must end the process: Xlib's connection is unusable
// and Xlib ends the process itself when the handler returns.
using ConnectionLossHandler = std::function<void(const std::string& display)>;

// Puts handler in place of Xlib's own fatal one (which prints its own text and exits), for
// every Xlib connection of the process; an empty handler gives Xlib its own back.
void handleConnectionLoss(ConnectionLossHandler handler);

}  // namespace keyturn::platform::x11
