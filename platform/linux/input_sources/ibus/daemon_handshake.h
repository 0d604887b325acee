#pragma once

#include <optional>
#include <string>

namespace keyturn::platform::input_sources::ibus {

// The socket a D-Bus address of the daemon's names: "unix:path=P" as P, "unix:abstract=N" as
// N after a NUL; none for any other kind of address.
std::optional<std::string> socketOfAddress(const std::string& address);

// Whether the daemon at the address answers the first step of a D-Bus connection within
// kLongestCallMilliseconds. Qt's own connecting waits for that answer without any limit, so a
// stopped daemon would hold whoever connects until it goes on.
bool daemonAnswersHandshake(const std::string& address);

}  // namespace keyturn::platform::input_sources::ibus
