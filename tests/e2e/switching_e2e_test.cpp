// The engine on the real XInput2 tap and the real XKB groups of an X server with the layouts
// us, de and fr: keys pressed through XTest must switch the group exactly when the
// combination says so.

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture_backend.h"
#include "engine/engine_state.h"
#include "engine/event_capture.h"
#include "linux/serve_event_loop.h"
#include "platform/linux/x11/xinput_event_tap.h"
#include "support/log.h"
#include "support/strings_table.h"
#include "test_x_client.h"

namespace keyturn::testing {
namespace {

// X keycodes.
constexpr unsigned kShiftL = 50;
constexpr unsigned kControlL = 37;
constexpr unsigned kAltL = 64;
constexpr unsigned kAltR = 108;
constexpr unsigned kSuperL = 133;
constexpr unsigned kLetterT = 28;

constexpr auto kLimit = std::chrono::seconds(5);
constexpr const char* kThreeLayouts = "-layout us,de,fr";
constexpr const char* kSwitchedPrefix = "switched ";

// The real tap, counting what it delivers. The fake clock moves a second before each event,
// so neither the duplicate filter nor the switch debounce ever joins two of our key presses.
class CountingTapService : public platform::EventTapService {
public:
    explicit CountingTapService(platform::fake::FakeClock& clock) : clock_(clock) {}

    std::unique_ptr<platform::EventTapPort> createTap(std::uint64_t eventMask,
                                                      platform::TapCallback callback) override {
        return real_.createTap(
            eventMask, [this, callback](std::uint32_t type, const platform::TapEvent* event) {
                clock_.advance(std::chrono::seconds(1));
                const auto* result = callback(type, event);
                ++delivered;
                return result;
            });
    }

    int delivered = 0;

private:
    platform::x11::XInputEventTapService real_;
    platform::fake::FakeClock& clock_;
};

// The real XKB groups, counting the switches whose outcome has not come yet: a switch ends on
// the loop, once the server has shown the new group for a while.
class TrackedGroups : public platform::InputSourceService {
public:
    std::optional<std::vector<platform::InputSource>> enabledKeyboardInputSources() override {
        return groups_.enabledKeyboardInputSources();
    }
    std::optional<platform::InputSource> currentKeyboardInputSource() override {
        return groups_.currentKeyboardInputSource();
    }
    int selectInputSource(const platform::InputSource& source) override {
        return groups_.selectInputSource(source);
    }
    void switchInputSource(platform::InputSourceChooser choose,
                           std::function<void(const platform::SwitchOutcome&)> done) override {
        ++pending;
        groups_.switchInputSource(std::move(choose), [this, done = std::move(done)](
                                                         const platform::SwitchOutcome& outcome) {
            --pending;
            done(outcome);
        });
    }

    int pending = 0;

private:
    platform::input_sources::xkb::XkbGroupsProvider groups_;
};

// A key's press or release, or a click of a mouse button (a press and a release).
struct KeyStep {
    unsigned keycode;
    bool down;
    unsigned button = 0;
};

KeyStep down(unsigned keycode) {
    return {keycode, true};
}
KeyStep up(unsigned keycode) {
    return {keycode, false};
}
KeyStep click(unsigned button) {
    return {0, false, button};
}

// The tap reports a key's every change and a button's press, except the wheel's: a scroll is no
// click.
int deliveries(const KeyStep& step) {
    constexpr unsigned kWheelUp = 4;
    constexpr unsigned kWheelRight = 7;
    return step.button >= kWheelUp && step.button <= kWheelRight ? 0 : 1;
}

// Keys, then the locked group and the input sources selected while they were pressed.
struct Round {
    std::vector<KeyStep> keys;
    unsigned group;
    std::vector<std::string> selected;
};

struct Scenario {
    const char* name;
    ShiftOption shift;
    Key2Option key2;
    bool orderInsensitive;
    bool hotkeys;
    const char* keymap;  // setxkbmap arguments
    std::vector<Round> rounds;
    bool aloneOnly = false;
};

class SwitchingEndToEndTest : public ::testing::Test {
protected:
    SwitchingEndToEndTest() {
        // A strings table that names the selected source in its log line.
        backend.fakes.process.argument0 = "/app/X.app/Contents/MacOS/X";
        backend.fakes.files.write(
            "/app/X.app/Resources/en.lproj/Localizable.strings",
            "\"log.inputSourceSwitched\" = \"" + std::string(kSwitchedPrefix) + "%@\";");
        resetStringsTablesForTesting();
        resetEventCapture();
        createEventTap();
        ensureEventTap();
    }

    ~SwitchingEndToEndTest() override {
        eventTap.reset();
        resetEventCapture();
        resetStringsTablesForTesting();
        setKeymap(kThreeLayouts);
    }

    static void setKeymap(const std::string& arguments) {
        const std::string command = "setxkbmap " + arguments;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    void start(const Scenario& scenario) {
        setKeymap(scenario.keymap);
        client.lockGroup(0);
        selectedShiftOption = scenario.shift;
        selectedKey2Option = scenario.key2;
        orderInsensitiveEnabled = scenario.orderInsensitive;
        hotkeysEnabled = scenario.hotkeys;
        chordAloneOnlyEnabled = scenario.aloneOnly;
        resetEngineState();
        takeSelected();
    }

    // Presses the keys, then runs the event loop until the tap has delivered each of them
    // and the switches they asked for have ended.
    void play(const std::vector<KeyStep>& keys) {
        int expected = taps.delivered;
        for (const KeyStep& step : keys) {
            if (step.button != 0) {
                client.click(step.button);
            } else {
                client.key(step.keycode, step.down);
            }
            expected += deliveries(step);
        }
        serveEventLoopUntil([&] { return taps.delivered >= expected && groups.pending == 0; },
                            kLimit);
        ASSERT_EQ(taps.delivered, expected) << "the tap did not deliver every key";
        ASSERT_EQ(groups.pending, 0) << "a switch did not end";
        QCoreApplication::processEvents();
    }

    // The identifiers of the sources selected since the last call.
    static std::vector<std::string> takeSelected() {
        std::vector<std::string> selected;
        for (const std::string& line : diagnosticLog) {
            if (line.starts_with(kSwitchedPrefix)) {
                selected.push_back(line.substr(std::string_view(kSwitchedPrefix).size()));
            }
        }
        diagnosticLog.clear();
        return selected;
    }

    platform::fake::FakeClock clock;
    CountingTapService taps{clock};
    TrackedGroups groups;
    CaptureBackend backend{clock, taps, groups};
    TestXClient client;
};

TEST_F(SwitchingEndToEndTest, CombinationSwitchesTheLayoutGroup) {
    ASSERT_TRUE(client.connected());
    ASSERT_NE(eventTap, nullptr);
    const Scenario scenarios[] = {
        {"press mode: Shift_L + Control_L goes us, de, fr, us",
         ShiftOption::any,
         Key2Option::controlAny,
         true,
         true,
         kThreeLayouts,
         {{{down(kShiftL), down(kControlL)}, 1, {"xkb:de"}},
          {{up(kControlL), up(kShiftL)}, 1, {}},
          {{down(kControlL), down(kShiftL)}, 2, {"xkb:fr"}},
          {{up(kShiftL), up(kControlL)}, 2, {}},
          {{down(kShiftL), down(kControlL), up(kControlL), up(kShiftL)}, 0, {"xkb:us"}}}},
        {"release mode: the switch comes with the release of Control",
         ShiftOption::any,
         Key2Option::controlAny,
         false,
         true,
         kThreeLayouts,
         {{{down(kShiftL), down(kControlL)}, 0, {}},
          {{up(kControlL)}, 1, {"xkb:de"}},
          {{up(kShiftL)}, 1, {}},
          {{down(kControlL), down(kShiftL)}, 1, {}},
          {{up(kControlL), up(kShiftL)}, 2, {"xkb:fr"}},
          {{down(kShiftL), down(kControlL), up(kShiftL), up(kControlL)}, 2, {}}}},
        {"release mode, only alone: Ctrl+Shift+T does not switch, Ctrl+Shift alone does",
         ShiftOption::any,
         Key2Option::controlAny,
         false,
         true,
         kThreeLayouts,
         {{{down(kControlL), down(kShiftL), down(kLetterT), up(kLetterT), up(kControlL)}, 0, {}},
          {{up(kShiftL)}, 0, {}},
          {{down(kShiftL), down(kControlL), up(kControlL)}, 1, {"xkb:de"}},
          {{up(kShiftL)}, 1, {}}},
         true},
        {"release mode, only alone: a click while held cancels, a scroll does not",
         ShiftOption::any,
         Key2Option::controlAny,
         false,
         true,
         kThreeLayouts,
         {{{down(kShiftL), down(kControlL), click(1), up(kControlL)}, 0, {}},
          {{down(kControlL), click(3), up(kControlL), up(kShiftL)}, 0, {}},
          {{down(kShiftL), down(kControlL), click(4), click(5), up(kControlL)}, 1, {"xkb:de"}},
          {{up(kShiftL)}, 1, {}}},
         true},
        {"press mode: a third modifier blocks",
         ShiftOption::any,
         Key2Option::controlAny,
         true,
         true,
         kThreeLayouts,
         {{{down(kShiftL), down(kAltL), down(kControlL)}, 0, {}},
          {{up(kControlL), up(kAltL), up(kShiftL)}, 0, {}}}},
        {"release mode: a third modifier cancels",
         ShiftOption::any,
         Key2Option::controlAny,
         false,
         true,
         kThreeLayouts,
         {{{down(kShiftL), down(kControlL), down(kSuperL)}, 0, {}},
          {{up(kControlL), up(kSuperL), up(kShiftL)}, 0, {}}}},
        {"right Alt only: the left Alt does nothing, the right one (AltGr in de) switches",
         ShiftOption::left,
         Key2Option::optionRight,
         true,
         true,
         kThreeLayouts,
         {{{down(kShiftL), down(kAltL), up(kAltL)}, 0, {}},
          {{down(kAltR), up(kAltR)}, 1, {"xkb:de"}},
          {{down(kAltR), up(kAltR), up(kShiftL)}, 2, {"xkb:fr"}}}},
        {"press mode, hot keys off: nothing switches",
         ShiftOption::any,
         Key2Option::controlAny,
         true,
         false,
         kThreeLayouts,
         {{{down(kShiftL), down(kControlL), up(kControlL), up(kShiftL)}, 0, {}}}},
        {"release mode, hot keys off: nothing switches",
         ShiftOption::any,
         Key2Option::controlAny,
         false,
         false,
         kThreeLayouts,
         {{{down(kShiftL), down(kControlL), up(kControlL), up(kShiftL)}, 0, {}}}},
        {"a single layout is selected again",
         ShiftOption::any,
         Key2Option::controlAny,
         true,
         true,
         "-layout us",
         {{{down(kShiftL), down(kControlL), up(kControlL), up(kShiftL)}, 0, {"xkb:us"}}}},
        {"a keymap changed while running names its variants",
         ShiftOption::any,
         Key2Option::controlAny,
         true,
         true,
         "-layout us,de -variant ,nodeadkeys",
         {{{down(kShiftL), down(kControlL), up(kControlL), up(kShiftL)}, 1, {"xkb:de(nodeadkeys)"}},
          {{down(kShiftL), down(kControlL), up(kControlL), up(kShiftL)}, 0, {"xkb:us"}}}},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        start(scenario);
        int round = 0;
        for (const Round& expected : scenario.rounds) {
            SCOPED_TRACE("round " + std::to_string(++round));
            play(expected.keys);
            EXPECT_EQ(client.lockedGroup(), expected.group);
            EXPECT_EQ(takeSelected(), expected.selected);
        }
    }
}

// The switch sends the lock and returns; its outcome comes from the loop once the new group has
// stayed through the put-back window, so nothing waits on the loop meanwhile.
TEST_F(SwitchingEndToEndTest, AGroupSwitchReturnsBeforeItsReadBackWhichEndsOnTheLoop) {
    setKeymap(kThreeLayouts);
    client.lockGroup(0);
    std::optional<platform::SwitchOutcome> outcome;

    groups.switchInputSource([](const std::vector<platform::InputSource>& enabled,
                                const std::optional<platform::InputSource>&) { return enabled[1]; },
                             [&](const platform::SwitchOutcome& ended) { outcome = ended; });

    EXPECT_FALSE(outcome.has_value()) << "the switch waited for its read-back";
    serveEventLoopUntil([&] { return outcome.has_value(); }, kLimit);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->kind, platform::SwitchOutcome::Kind::selected);
    EXPECT_EQ(outcome->source->identifier, "xkb:de");
    EXPECT_EQ(client.lockedGroup(), 1u);
}

}  // namespace
}  // namespace keyturn::testing
