#include "host_selections.h"

#include <chrono>
#include <cstdio>

namespace keyturn::testing {

std::optional<ChildProcess::Clock::time_point> nextSelection(ChildProcess& host,
                                                             std::size_t& read) {
    if (!host.waitForLineCount(read + 1, std::chrono::milliseconds(1000))) {
        return std::nullopt;
    }
    const std::string& line = host.lines()[read++].text;
    long long nanoseconds = 0;
    int status = -1;
    if (std::sscanf(line.c_str(), "selected %d %lld", &status, &nanoseconds) != 2 || status != 0) {
        return std::nullopt;
    }
    return ChildProcess::Clock::time_point(std::chrono::nanoseconds(nanoseconds));
}

}  // namespace keyturn::testing
