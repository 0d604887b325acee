#pragma once

#include <string>

namespace keyturn::platform::posix {

// The per-user configuration directory by the XDG rules: XDG_CONFIG_HOME when it is an
// absolute path, else <home>/.config, the home being HOME when it is an absolute path other
// than / and otherwise the user's home in the password database. Empty when neither gives such
// a path: the settings and the autostart entry then have no place. Any argument may be null
// (unset).
std::string configHomeFrom(const char* xdgConfigHome, const char* home, const char* passwordHome);

// configHomeFrom applied to this process's environment and password database entry.
std::string configHomeFromEnvironment();

// The per-user data directory by the same rules: XDG_DATA_HOME when it is an absolute path,
// else <home>/.local/share; empty when there is no usable home.
std::string dataHomeFromEnvironment();

}  // namespace keyturn::platform::posix
