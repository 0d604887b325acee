#pragma once

#include <string>

namespace keyturn::platform::posix {

// The per-user configuration directory by the XDG rules: XDG_CONFIG_HOME when it is an
// absolute path, else HOME/.config. Either argument may be null (the variable is unset).
std::string configHomeFrom(const char* xdgConfigHome, const char* home);

// configHomeFrom applied to this process's environment (HOME falling back to the password
// database when it is unset).
std::string configHomeFromEnvironment();

}  // namespace keyturn::platform::posix
