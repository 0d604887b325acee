#include "platform/linux/posix/config_home.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace keyturn::platform::posix {

std::string configHomeFrom(const char* xdgConfigHome, const char* home) {
    // A relative XDG_CONFIG_HOME is invalid by the XDG rules and is ignored.
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
        return xdgConfigHome;
    }
    return std::string(home != nullptr ? home : "") + "/.config";
}

std::string configHomeFromEnvironment() {
    const char* home = std::getenv("HOME");
    if (home == nullptr) {
        const passwd* entry = getpwuid(getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    return configHomeFrom(std::getenv("XDG_CONFIG_HOME"), home);
}

}  // namespace keyturn::platform::posix
