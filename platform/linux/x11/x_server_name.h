#pragma once

#include <optional>
#include <string>

namespace keyturn::platform::x11 {

// The X server DISPLAY reaches, named by the endpoint of a connection to it: the path of its
// local socket ("/tmp/.X11-unix/X0", reached through the abstract name or the file alike) or
// the address and port over TCP. So ":0", ":0.0" and "unix:0" all name one server. Empty
// without DISPLAY; none when the server cannot be reached.
std::optional<std::string> displayServerName();

}  // namespace keyturn::platform::x11
