#include "platform/linux/posix/config_home.h"

#include <gtest/gtest.h>

namespace keyturn {
namespace {

TEST(ConfigHome, FollowsTheXdgRules) {
    struct Case {
        const char* xdgConfigHome;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/srv/conf", "/home/u", "/srv/conf"},
        {nullptr, "/home/u", "/home/u/.config"},
        {"", "/home/u", "/home/u/.config"},
        {"relative/conf", "/home/u", "/home/u/.config"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::posix::configHomeFrom(c.xdgConfigHome, c.home), c.expected)
            << (c.xdgConfigHome != nullptr ? c.xdgConfigHome : "(unset)");
    }
}

}  // namespace
}  // namespace keyturn
