#pragma once

// What the switch-latency probes share: one timed chord (Shift_L held, then Control_L), blocks
// of such samples, and their figures.

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "test_x_client.h"

namespace keyturn::testing {

using ProbeClock = std::chrono::steady_clock;

// Switch times of one path, in microseconds, and the tries that gave no switch.
struct Samples {
    std::vector<double> microseconds;
    int missed = 0;
};

// Waits for the sign that the switch is done and gives the moment it was done, or none when
// no sign came in time.
using SwitchDone = std::function<std::optional<ProbeClock::time_point>()>;

// The sign of the XKB paths: the server's notification of the group change, taken when read.
std::optional<ProbeClock::time_point> groupChanged(TestXClient& client);

// One block of samples spaced by gap, after a switch that is not counted (the first use of
// every path). Each sample: Shift_L is pressed, then the time from the XTest press of
// Control_L to the moment done() gives.
void measureBlock(TestXClient& client, std::chrono::milliseconds gap, const SwitchDone& done,
                  Samples& samples);

// The value below which the given fraction of the values lie (0 for none).
double percentile(std::vector<double> values, double fraction);

// Prints one line: the name, median, p90, p99, maximum, the count of samples and of misses.
void report(const char* name, const Samples& samples);

}  // namespace keyturn::testing
