#include "platform/linux/input_sources/xkb/lock_check.h"

#include <algorithm>

namespace keyturn::platform::input_sources::xkb {

LockCheck::LockCheck(unsigned target, Clock::time_point deadline)
    : target_(target), deadline_(deadline) {}

void LockCheck::groupLocked(unsigned group, Clock::time_point now) {
    if (group == target_) {
        seenAt_ = seenAt_.value_or(now);
    } else if (seenAt_) {
        putBack_ = true;
    }
}

std::optional<bool> LockCheck::took(Clock::time_point now) const {
    if (putBack_) {
        return false;
    }
    if (now >= decidedBy()) {
        return seenAt_.has_value();
    }
    return std::nullopt;
}

LockCheck::Clock::time_point LockCheck::decidedBy() const {
    return seenAt_ ? std::min(deadline_, *seenAt_ + kPutBackWindow) : deadline_;
}

}  // namespace keyturn::platform::input_sources::xkb
