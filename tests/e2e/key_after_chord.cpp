#include "key_after_chord.h"

#include <thread>

#include "test_x_client.h"

namespace keyturn::testing {

namespace {

using namespace std::chrono_literals;

// As a person types: Control follows Shift after 50 ms; chords further apart than the
// application's 0.2 s between switch requests.
constexpr auto kHold = 50ms;
constexpr auto kGap = 200ms;
constexpr auto kLimit = 10000ms;

// X keycodes.
constexpr unsigned kShiftL = 50;
constexpr unsigned kControlL = 37;
constexpr unsigned kAltL = 64;

}  // namespace

std::optional<ProbeClock::time_point> lineContaining(ChildProcess& app, std::size_t from,
                                                     const std::string& text,
                                                     std::chrono::milliseconds limit) {
    for (std::size_t count = from + 1; app.waitForLineCount(count, limit); ++count) {
        const ChildProcess::Line& line = app.lines()[count - 1];
        if (line.text.find(text) != std::string::npos) {
            return line.readAt;
        }
    }
    return std::nullopt;
}

Samples timeKeysAfterChords(ChildProcess& app, const std::string& displayName, int count) {
    TestXClient keys(displayName);
    Samples samples;
    for (int i = 0; i < count; ++i) {
        keys.key(kShiftL, true);
        std::this_thread::sleep_for(kHold);
        keys.key(kControlL, true);
        std::this_thread::sleep_for(kKeyAfterChord);
        app.readAvailable();
        const std::size_t before = app.lines().size();
        // Taken before sending: the press returns after a round trip to the server, by which
        // time the application may have had the key.
        const auto pressed = ProbeClock::now();
        keys.key(kAltL, true);
        const auto handled = lineContaining(app, before, "LeftOption=Pressed", kLimit);
        if (handled) {
            samples.microseconds.push_back(
                std::chrono::duration<double, std::micro>(*handled - pressed).count());
        } else {
            ++samples.missed;
        }
        for (const unsigned key : {kAltL, kControlL, kShiftL}) {
            keys.key(key, false);
        }
        std::this_thread::sleep_for(kGap);
        app.readAvailable();
    }
    return samples;
}

}  // namespace keyturn::testing
