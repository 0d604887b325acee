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

// The XDG rule both directories follow: the variable when it is an absolute path, else the
// path below a usable home.
std::string userDirectoryFrom(const char* xdgDirectory, const char* home, const char* passwordHome,
                              std::string_view belowHome) {
    // A relative XDG directory is invalid by the XDG rules and is ignored.
    if (isAbsolute(xdgDirectory)) {
        return xdgDirectory;
    }
    // An empty or relative HOME would put the files in / or below the working directory.
    const char* usableHome = isUsableHome(home) ? home : passwordHome;
    if (!isUsableHome(usableHome)) {
        return "";
    }
    std::string base = usableHome;
    return (base.ends_with('/') ? base : base + "/") + std::string(belowHome);
}

const char* passwordDatabaseHome() {
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr ? entry->pw_dir : nullptr;
}

}  // namespace

std::string configHomeFrom(const char* xdgConfigHome, const char* home, const char* passwordHome) {
    return userDirectoryFrom(xdgConfigHome, home, passwordHome, ".config");
}

std::string configHomeFromEnvironment() {
    return configHomeFrom(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"),
                          passwordDatabaseHome());
}

std::string dataHomeFromEnvironment() {
    return userDirectoryFrom(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"),
                             passwordDatabaseHome(), ".local/share");
}

}  // namespace keyturn::platform::posix
