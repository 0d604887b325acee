#pragma once

// Whether a switch holds the application's loop: a chord (Shift_L held as a person holds it,
// then Control_L) asks for a switch, another key goes down right after, and the time is that
// from the press of that key to the application's state line showing it, read from its
// standard output.

#include <chrono>
#include <optional>
#include <string>

#include "app_process.h"
#include "switch_probe.h"

namespace keyturn::testing {

// The moment the first line containing text was read, among those after the first `from`
// lines; none when none came within limit.
std::optional<ProbeClock::time_point> lineContaining(ChildProcess& app, std::size_t from,
                                                     const std::string& text,
                                                     std::chrono::milliseconds limit);

// How long after the chord's Control the timed key (Left Option) goes down.
inline constexpr std::chrono::milliseconds kKeyAfterChord{3};

// count chords on the display, each followed by the timed key; their times.
Samples timeKeysAfterChords(ChildProcess& app, const std::string& displayName, int count);

}  // namespace keyturn::testing
