#include "platform/linux/input_sources/common/switch_budget.h"

#include <algorithm>

#include "platform/linux/input_sources/input_source_provider.h"

namespace keyturn::platform::input_sources {

namespace {

constexpr std::chrono::milliseconds kBudget(kLongestCallMilliseconds);

thread_local const SwitchBudget* openBudget = nullptr;

}  // namespace

SwitchBudget::SwitchBudget() : deadline_(std::chrono::steady_clock::now() + kBudget) {
    openBudget = this;
}

SwitchBudget::~SwitchBudget() {
    openBudget = nullptr;
}

Deadline callDeadline() {
    return openBudget != nullptr ? openBudget->deadline_
                                 : std::chrono::steady_clock::now() + kBudget;
}

int millisecondsUntil(Deadline deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace keyturn::platform::input_sources
