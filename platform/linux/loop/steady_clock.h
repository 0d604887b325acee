#pragma once

#include "platform/api/clock.h"

namespace keyturn::platform::loop {

class SteadyClock : public Clock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
};

}  // namespace keyturn::platform::loop
