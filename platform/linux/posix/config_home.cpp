#include "platform/linux/posix/config_home.h"

#include <cstdlib>
#include <pwd.h>
#include <string_view>
#include <unistd.h>

namespace keyturn::platform::posix {

namespace {

bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// The root directory is nobody's home: it is what an empty HOME stands for in a path, and
// what container runtimes set for users they know nothing of.
bool isUsableHome(const char* path) {
    return isAbsolute(path) &&
           std::string_view(path).find_first_not_of('/') != std::string_view::npos;
}

}  // namespace

std::string configHomeFrom(const char* xdgConfigHome, const char* home, const char* passwordHome) {
    // A relative XDG_CONFIG_HOME is invalid by the XDG rules and is ignored.
    if (isAbsolute(xdgConfigHome)) {
        return xdgConfigHome;
    }
    // An empty or relative HOME would put the settings in / or below the working directory.
    const char* usableHome = isUsableHome(home) ? home : passwordHome;
    if (!isUsableHome(usableHome)) {
        return "";
    }
    std::string base = usableHome;
    return (base.ends_with('/') ? base : base + "/") + ".config";
}

std::string configHomeFromEnvironment() {
    const passwd* entry = getpwuid(getuid());
    return configHomeFrom(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"),
                          entry != nullptr ? entry->pw_dir : nullptr);
}

}  // namespace keyturn::platform::posix
