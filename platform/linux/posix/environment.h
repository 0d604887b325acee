#pragma once

#include <string>

namespace keyturn::platform::posix {

// The value of the environment variable, empty when it is not set.
std::string environmentValue(const char* name);

}  // namespace keyturn::platform::posix
