// sway's layouts in a headless sway session (run_with_desktop.sh sway): chords through
// Xwayland switch the layout of sway's keyboard, read back from sway itself.

#include <cstdio>
#include <gtest/gtest.h>

#include "desktop_session.h"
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

}  // namespace
}  // namespace keyturn::testing
