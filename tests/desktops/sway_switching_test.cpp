// sway's layouts in a headless sway session (run_with_desktop.sh sway): chords through
// Xwayland switch the layout of sway's keyboard, read back from sway itself; and the program,
// given keys only through the modifier-key helper, switches it too.

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

#include "app_process.h"
#include "desktop_session.h"
#include "english_lines.h"
#include "linux/serve_event_loop.h"
#include "modkeys/helper_sandbox.h"
#include "platform/linux/input_sources/sway/sway_inputs.h"
#include "platform/linux/input_sources/sway/sway_keyboard_layouts.h"

namespace keyturn::testing {
namespace {

std::string commandOutput(const char* command) {
    std::string output;
    if (FILE* pipe = popen(command, "r")) {
        char chunk[4096];
        for (size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
            output.append(chunk, got);
        }
        pclose(pipe);
    }
    return output;
}

// sway's keyboard as swaymsg shows it.
platform::input_sources::sway::SwayKeyboard swayKeyboard() {
    const auto keyboards = platform::input_sources::sway::keyboardsFromInputs(
        commandOutput("swaymsg -r -t get_inputs"));
    return keyboards && !keyboards->empty() ? keyboards->front()
                                            : platform::input_sources::sway::SwayKeyboard{};
}

std::string swayActive() {
    const auto keyboard = swayKeyboard();
    return keyboard.activeIndex < keyboard.layoutNames.size()
               ? "switched sway:" + keyboard.layoutNames[keyboard.activeIndex]
               : "none";
}

void setSwayLayouts(const std::string& layouts, std::size_t count) {
    ASSERT_TRUE(run("swaymsg -q 'input \"0:0:virtual_keyboard\" xkb_variant \"\"'"));
    ASSERT_TRUE(run("swaymsg -q 'input \"0:0:virtual_keyboard\" xkb_layout \"" + layouts + "\"'"));
    ASSERT_EQ(swayKeyboard().layoutNames.size(), count);
}

TEST(SwaySwitching, ChordsCycleSwaysLayoutsAndFollowAChangedList) {
    DesktopSession session;
    ASSERT_TRUE(platform::input_sources::sway::swayCandidate().present());
    auto provider = platform::input_sources::sway::swayCandidate().make();
    session.useProvider(*provider);
    ASSERT_TRUE(session.attachToX());

    for (const char* expected :
         {"switched sway:German (no dead keys)", "switched sway:French",
          "switched sway:English (US)", "switched sway:German (no dead keys)"}) {
        EXPECT_EQ(session.chord(), expected);
        EXPECT_EQ(swayActive(), expected);
    }
    // sway names a layout by its description, the name people read.
    const auto current = provider->currentKeyboardInputSource();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->localizedName, "German (no dead keys)");

    // sway reports the new keymap as an input event; the next chord cycles the new list.
    setSwayLayouts("us,fr", 2);
    const std::string first = session.chord();
    const std::string second = session.chord();
    EXPECT_NE(first, second);
    EXPECT_EQ(second, swayActive());
}

// Whatever the provider has heard of the change when it selects, what it reports is what
// sway shows: a switch, or a failure, never a switch that did not happen.
TEST(SwaySwitching, ASelectionWhileTheListChangesReportsWhatSwayShows) {
    DesktopSession session;
    setSwayLayouts("us,de,fr", 3);
    auto provider = platform::input_sources::sway::swayCandidate().make();
    session.useProvider(*provider);
    const std::string first = session.switchFromUi();
    ASSERT_EQ(first, swayActive());

    setSwayLayouts("us,de", 2);
    const bool switched = selectNextInputSource();
    EXPECT_EQ(diagnosticLog.back(), switched ? swayActive() : "failed -50");
    diagnosticLog.clear();
    const std::string next = session.switchFromUi();
    EXPECT_EQ(next, swayActive());
}

// A switch another program makes reaches whoever watches the current source (the status
// item's tooltip), from sway's own input event.
TEST(SwaySwitching, ASwitchMadeElsewhereIsToldToTheWatcher) {
    setSwayLayouts("us,de,fr", 3);
    auto provider = platform::input_sources::sway::swayCandidate().make();
    std::vector<std::string> told;
    provider->watchCurrentInputSource([&told](const std::optional<platform::InputSource>& current) {
        told.push_back(current ? current->localizedName.value_or("") : "none");
    });
    ASSERT_TRUE(provider->currentKeyboardInputSource());

    ASSERT_TRUE(run("swaymsg -q 'input \"0:0:virtual_keyboard\" xkb_switch_layout next'"));
    const std::string shown = swayActive();
    ASSERT_NE(shown, "switched sway:English (US)");
    EXPECT_TRUE(serveEventLoopUntil(
        [&] { return !told.empty() && "switched sway:" + told.back() == shown; },
        std::chrono::seconds(10)))
        << "told: " << (told.empty() ? "nothing" : told.back()) << ", sway shows " << shown;
}

// The program's test build that reads no keyboard itself, installed as the package installs
// the program, with the helper's test build beside it, setgid and root's. The bundle's
// resources are those of the build.
std::string installProgramWithHelper(const std::string& root) {
    const std::string bundle = root + "/OrvaneKeyturn.app";
    const std::string built = KEYTURN_BINARY_DIR "/OrvaneKeyturn.app/Contents";
    fs::create_directories(bundle + "/Contents/MacOS");
    const std::string program = bundle + "/Contents/MacOS/OrvaneKeyturn";
    fs::copy_file(KEYTURN_APP_KEYS_THROUGH_HELPER, program);
    fs::create_directory_symlink(built + "/Resources", bundle + "/Contents/Resources");
    fs::create_symlink(built + "/Info.plist", bundle + "/Contents/Info.plist");
    const std::string helper = root + "/orvane-keyturn-modkeys";
    fs::copy_file(KEYTURN_MODKEYS_TEST_HELPER, helper);
    EXPECT_EQ(::chown(helper.c_str(), 0, 0), 0);
    EXPECT_EQ(::chmod(helper.c_str(), 02755), 0);
    return program;
}

// A line's text up to its first argument.
std::string lineStart(const std::string& key) {
    const std::string text = english(key, {"\x01"});
    return text.substr(0, text.find('\x01'));
}

// The helper's test build reads FIFOs standing for keyboards, in the namespace the fixture
// makes, where the seat's active session is root's (the program runs as root here).
class SwaySwitchingThroughHelper : public HelperSandboxTest {};

// A generous limit: the program starts and switches on a shared, busy machine.
constexpr auto kProgramLimit = 60s;

// The X server sees no key: the chords reach the program only through the helper's records,
// and the layout it selects is sway's own. Release mode with only a chord pressed alone
// counting: a letter under the chord, which the helper passes on only as "another key", keeps
// it from switching.
TEST_F(SwaySwitchingThroughHelper, KeysFedOnlyThroughTheHelperSwitchSwaysLayout) {
    const std::string root = "/tmp/keyturn-installed";
    const std::string program = installProgramWithHelper(root);
    const std::string home = root + "/home";
    fs::create_directories(home + "/config/OrvaneKeyturn");
    std::ofstream(home + "/config/OrvaneKeyturn/defaults.plist")
        << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
           "<key>ShiftOrderInsensitiveEnabled</key><false/>"
           "<key>ChordAloneOnlyEnabled</key><true/></dict></plist>";
    EnvironmentChanges environment = appUserEnvironment(home, std::getenv("DISPLAY"));
    environment["WAYLAND_DISPLAY"] = std::getenv("WAYLAND_DISPLAY");
    FakeKeyboard keyboard(0, {});
    const auto before = swayKeyboard();
    ASSERT_GE(before.layoutNames.size(), 2U);

    ChildProcess app(program, environment);
    ASSERT_TRUE(app.waitForLine(
        english("log.keysReadThroughHelper", {root + "/orvane-keyturn-modkeys"}), kProgramLimit))
        << app.errorOutput();
    keyboard.type({key(KEY_LEFTSHIFT, 1), kReport, key(KEY_LEFTCTRL, 1), kReport, key(KEY_T, 1),
                   kReport, key(KEY_T, 0), kReport, key(KEY_LEFTCTRL, 0), kReport,
                   key(KEY_LEFTSHIFT, 0), kReport});
    ASSERT_TRUE(app.waitForLine(lineStart("log.comboCancelledOtherKey"), kProgramLimit));
    keyboard.type({key(KEY_LEFTSHIFT, 1), kReport, key(KEY_LEFTCTRL, 1), kReport,
                   key(KEY_LEFTCTRL, 0), kReport, key(KEY_LEFTSHIFT, 0), kReport});
    const auto switched = app.waitForLine(lineStart("log.inputSourceSwitched"), kProgramLimit);
    ASSERT_TRUE(switched) << app.errorOutput();

    const auto after = swayKeyboard();
    EXPECT_EQ(after.activeIndex, (before.activeIndex + 1) % before.layoutNames.size());
    EXPECT_EQ(*switched,
              english("log.inputSourceSwitched", {"sway:" + after.layoutNames[after.activeIndex]}));
    const auto lines = app.lineTexts();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.starts_with(lineStart("log.inputSourceSwitched"));
                            }),
              1);
}

}  // namespace
}  // namespace keyturn::testing
