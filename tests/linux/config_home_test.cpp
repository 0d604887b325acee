#include "platform/linux/posix/config_home.h"

#include <gtest/gtest.h>

namespace keyturn {
namespace {

// The home comes from HOME when that is a usable absolute path, else from the password
// database; with neither there is no configuration directory at all, never / or a relative one.
TEST(ConfigHome, FollowsTheXdgRulesWithAnAbsoluteHome) {
    struct Case {
        const char* xdgConfigHome;
        const char* home;
        const char* passwordHome;
        const char* expected;
    };
    const Case cases[] = {
        {"/srv/conf", "/home/u", "/home/p", "/srv/conf"},
        {"/srv/conf", nullptr, nullptr, "/srv/conf"},
        {nullptr, "/home/u", "/home/p", "/home/u/.config"},
        {"", "/home/u", "/home/p", "/home/u/.config"},
        {"relative/conf", "/home/u", "/home/p", "/home/u/.config"},
        {nullptr, "/home/u/", "/home/p", "/home/u/.config"},
        {nullptr, nullptr, "/home/p", "/home/p/.config"},
        {nullptr, "", "/home/p", "/home/p/.config"},
        {nullptr, "home/u", "/home/p", "/home/p/.config"},
        {nullptr, "/", "/home/p", "/home/p/.config"},
        {nullptr, "", nullptr, ""},
        {nullptr, "", "", ""},
        {nullptr, "home/u", "home/p", ""},
        {nullptr, "/", "//", ""},
    };
    for (const Case& c : cases) {
        auto shown = [](const char* value) { return value != nullptr ? value : "(unset)"; };
        EXPECT_EQ(platform::posix::configHomeFrom(c.xdgConfigHome, c.home, c.passwordHome),
                  c.expected)
            << shown(c.xdgConfigHome) << " " << shown(c.home) << " " << shown(c.passwordHome);
    }
}

}  // namespace
}  // namespace keyturn
