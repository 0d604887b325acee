/*
 * Times chords sent through a test client and turns the times into printed figures. measureBlock
 * runs the chord repeatedly, and the caller's done() decides when a switch counts as finished, so
 * one loop serves different switch paths. Times and misses add up in the caller's Samples across
 * blocks, which report then summarises.
 */
#include "switch_probe.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace keyturn::testing {

namespace {

using Microseconds = std::chrono::duration<double, std::micro>;

constexpr unsigned kShiftL = 50;
constexpr unsigned kControlL = 37;
constexpr int kSamplesPerBlock = 20;
// Bounds groupChanged only; another done() must bring its own limit, or a missing switch blocks
// the run.
constexpr auto kGiveUpAfter = std::chrono::milliseconds(1000);

std::optional<double> timeSwitch(TestXClient& client, const SwitchDone& done) {
    client.key(kShiftL, true);
    const auto start = ProbeClock::now();
    client.sendKey(kControlL, true);
    const auto end = done();
    // Both keys go up even after a miss, so the next chord starts with neither held.
    client.key(kControlL, false);
    client.key(kShiftL, false);
    return end ? std::optional<double>(Microseconds(*end - start).count()) : std::nullopt;
}

}  // namespace

std::optional<ProbeClock::time_point> groupChanged(TestXClient& client) {
    return client.waitForGroupChange(kGiveUpAfter) ? std::optional(ProbeClock::now())
                                                   : std::nullopt;
}

void measureBlock(TestXClient& client, std::chrono::milliseconds gap, const SwitchDone& done,
                  Samples& samples) {
    timeSwitch(client, done);
    std::this_thread::sleep_for(gap);
    for (int i = 0; i < kSamplesPerBlock; ++i) {
        if (const auto time = timeSwitch(client, done)) {
            samples.microseconds.push_back(*time);
        } else {
            ++samples.missed;
        }
        std::this_thread::sleep_for(gap);
    }
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    // With 20 values, 0.5 gives index 10, the 11th smallest; 1.0 gives 20, which the next line
    // caps at 19, the maximum.
    const auto rank = static_cast<std::size_t>(fraction * static_cast<double>(values.size()));
    return values[std::min(rank, values.size() - 1)];
}

// Without samples the figures print as 0.0, so read them with the count.
void report(const char* name, const Samples& samples) {
    std::printf(
        "%-14s median %8.1f us   p90 %8.1f us   p99 %8.1f us   max %8.1f us   (%zu samples, %d "
        "without a switch)\n",
        name, percentile(samples.microseconds, 0.5), percentile(samples.microseconds, 0.9),
        percentile(samples.microseconds, 0.99), percentile(samples.microseconds, 1.0),
        samples.microseconds.size(), samples.missed);
}

}  // namespace keyturn::testing
