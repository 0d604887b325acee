#pragma once

#include <chrono>

namespace keyturn::platform::input_sources {

using Deadline = std::chrono::steady_clock::time_point;

// The time one whole switch may take (list, current source, selection and its read-back),
// for the thread running it: while it lives, every bounded wait a provider begins on this
// thread ends by the same deadline, kLongestCallMilliseconds after it was opened.
class SwitchBudget {
public:
    SwitchBudget();
    ~SwitchBudget();
    SwitchBudget(const SwitchBudget&) = delete;
    SwitchBudget& operator=(const SwitchBudget&) = delete;

private:
    Deadline deadline_;
    friend Deadline callDeadline();
};

// When a wait begun now must end: the deadline of the switch this thread runs, or
// kLongestCallMilliseconds from now outside a switch.
Deadline callDeadline();

// The milliseconds left until the deadline, rounded up; 0 once it has passed.
int millisecondsUntil(Deadline deadline);

}  // namespace keyturn::platform::input_sources
