#include "platform/linux/posix/environment.h"

#include <cstdlib>

namespace keyturn::platform::posix {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace keyturn::platform::posix
