#pragma once

#include <chrono>

namespace keyturn::platform {

// A monotonic instant: a change of the wall clock can neither block nor repeat a switch.
using TimePoint = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

// An instant so far back that every interval measured from it exceeds any window the engine
// uses, while the subtraction still cannot overflow.
constexpr TimePoint distantPast() {
    return TimePoint{} - std::chrono::hours(24 * 365 * 100);
}

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() = 0;
};

}  // namespace keyturn::platform
