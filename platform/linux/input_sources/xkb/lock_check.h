#pragma once

#include <chrono>
#include <optional>

namespace keyturn::platform::input_sources::xkb {

// Whether a group lock took, from the locked groups the server reports after it: the group must
// become the target by the deadline, then stay for kPutBackWindow, since some desktops put the
// group back in answer to the very notification that showed it.
class LockCheck {
public:
    using Clock = std::chrono::steady_clock;
    // A desktop that puts the group back does so within a few milliseconds.
    static constexpr auto kPutBackWindow = std::chrono::milliseconds(20);

    LockCheck(unsigned target, Clock::time_point deadline);

    // The locked group as reported at now; the first report is the group when the lock was sent.
    void groupLocked(unsigned group, Clock::time_point now);
    // Whether the lock took, once that is known at now; none while it is not.
    std::optional<bool> took(Clock::time_point now) const;
    // When took() can next change without a report: the end of the put-back window once the
    // target was seen, else the deadline.
    Clock::time_point decidedBy() const;

private:
    unsigned target_;
    Clock::time_point deadline_;
    // When the target was first seen locked.
    std::optional<Clock::time_point> seenAt_;
    bool putBack_ = false;
};

}  // namespace keyturn::platform::input_sources::xkb
