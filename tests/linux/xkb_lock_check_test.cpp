// Whether a group lock took, from the groups reported after it, on both sides of each limit.

#include <gtest/gtest.h>
#include <optional>
#include <utility>
#include <vector>

#include "platform/linux/input_sources/xkb/lock_check.h"

namespace keyturn::platform::input_sources::xkb {
namespace {

using namespace std::chrono_literals;
using Clock = LockCheck::Clock;

TEST(XkbLockCheck, TakesWhenTheTargetStaysThroughThePutBackWindowWithinTheDeadline) {
    struct Case {
        const char* name;
        // Milliseconds after the lock, and the group then reported locked.
        std::vector<std::pair<int, unsigned>> reports;
        // Milliseconds after the lock, and what took() says then.
        std::vector<std::pair<int, std::optional<bool>>> asked;
    };
    const Case cases[] = {
        {"seen and kept", {{0, 0}, {5, 2}}, {{24, std::nullopt}, {25, true}}},
        {"put back within the window", {{0, 0}, {5, 2}, {9, 0}}, {{9, false}}},
        {"another group is no put-back before the target",
         {{0, 0}, {3, 1}, {5, 2}},
         {{24, std::nullopt}, {25, true}}},
        {"never seen", {{0, 0}}, {{249, std::nullopt}, {250, false}}},
        {"seen near the deadline counts at the deadline",
         {{0, 0}, {240, 2}},
         {{249, std::nullopt}, {250, true}}},
    };
    const Clock::time_point sent = Clock::now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockCheck check(2, sent + 250ms);
        for (const auto& [after, group] : c.reports) {
            check.groupLocked(group, sent + std::chrono::milliseconds(after));
        }
        for (const auto& [after, took] : c.asked) {
            EXPECT_EQ(check.took(sent + std::chrono::milliseconds(after)), took) << after << " ms";
        }
    }
}

}  // namespace
}  // namespace keyturn::platform::input_sources::xkb
