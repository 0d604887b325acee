// The program's side of the modifier-key helper: its records read back as monitor events, and
// the global monitor fed by the helper's test build on Qt's event loop.

#include "platform/linux/evdev/helper_global_monitor.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "linux/monitor_event_printing.h"
#include "linux/serve_event_loop.h"
#include "modkeys/helper_sandbox.h"
#include "platform/api/keyboard_events.h"
#include "platform/api/notices.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/evdev/evdev_decoder.h"
#include "platform/linux/evdev/modifier_record_reader.h"
#include "platform/linux/key_sources.h"
#include "platform/linux/modkeys/modifier_record.h"

namespace keyturn::platform {

namespace evdev {
namespace {

using namespace keyturn::testing;
namespace fs = std::filesystem;

constexpr std::uint64_t CAPS = kFlagCapsLock;
constexpr std::uint64_t SH = kFlagShift;
constexpr std::uint64_t CT = kFlagControl;

// The records of a chord, cut at every place, give the same events; a record of a kind or key
// the format does not have gives nothing, and the session leaving the front lets go.
TEST(ModifierRecordReaderTest, RecordsBecomeTheEventsOfOneKeyboard) {
    const std::vector<std::uint8_t> bytes = {
        2, 1,    // Caps Lock's light is on
        1, 0,    // left Shift down
        9, 0,    // no such kind
        1, 9,    // no such key
        1, 255,  // no such key
        1, 2,    // left Control down
        6, 0,    // another key down
        0, 2,    // left Control up
        1, 8,    // Caps Lock down: unlocks
        0, 8,    // Caps Lock up
        1, 3,    // right Control down
        3, 0,    // paused: what is held goes
        4, 0,    // resumed
        5, 0,    // ready
    };
    const std::vector<MonitorEvent> expected = {
        {12, 56, CAPS | SH},
        {12, 59, CAPS | SH | CT},
        {10, kKeyCodeUnnamed, CAPS | SH | CT},
        {12, 59, CAPS | SH},
        {12, 57, SH},
        {12, 62, SH | CT},
        {12, 56, CT},
        {12, 62, 0},
    };
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::vector<bool> inFront;
        ModifierRecordReader reader([&](bool front) { inFront.push_back(front); });
        auto events = reader.read(bytes.data(), cut);
        EXPECT_EQ(reader.ready(), cut == bytes.size());
        const auto rest = reader.read(bytes.data() + cut, bytes.size() - cut);
        events.insert(events.end(), rest.begin(), rest.end());
        EXPECT_EQ(events, expected);
        EXPECT_EQ(inFront, (std::vector<bool>{false, true}));
        EXPECT_TRUE(reader.ready());
    }
}

class RecordingSink : public NoticeSink {
public:
    void notice(const Notice& notice) override { keys.push_back(notice.key); }
    std::vector<std::string> keys;
};

class HelperGlobalMonitorTest : public HelperSandboxTest {
protected:
    // Serves the event loop until the monitor delivered `count` events in all.
    bool waitForEvents(std::size_t count) {
        return serveEventLoopUntil([&] { return events_.size() >= count; }, kLimit);
    }

    // Installs a monitor of the helper's test build, then serves the event loop until the
    // helper said whether it started.
    std::unique_ptr<MonitorHandle> startMonitor() {
        auto monitor = service_.addGlobalMonitor(
            kKeyboardEventMask, [this](const MonitorEvent& event) { events_.push_back(event); });
        EXPECT_TRUE(serveEventLoopUntil([&] { return !started_.empty(); }, kLimit));
        return monitor;
    }

    int argc_ = 1;
    char name_[16] = "helper_test";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication application_{argc_, argv_};
    std::vector<MonitorEvent> events_;
    std::vector<bool> started_;
    HelperGlobalMonitorService service_{KEYTURN_MODKEYS_TEST_HELPER,
                                        [this](bool ready) { started_.push_back(ready); }};
};

// The helper's keys reach the monitor's handler as the same keys read from the keyboard
// directly would: the same flags-changed events, and of the other keys only their presses
// under a modifier, with no code.
TEST_F(HelperGlobalMonitorTest, GivesTheModifierEventsOfTheKeyboardsReadDirectly) {
    const std::vector<input_event> typed = {
        capsLight(false),      kReport, key(KEY_B, 1),         kReport,
        key(KEY_B, 2),         kReport, key(KEY_B, 0),         kReport,
        key(KEY_LEFTSHIFT, 1), kReport, key(KEY_A, 1),         kReport,
        key(KEY_A, 2),         kReport, key(KEY_A, 0),         kReport,
        key(KEY_RIGHTALT, 1),  kReport, key(KEY_RIGHTALT, 2),  kReport,
        key(KEY_CAPSLOCK, 1),  kReport, key(KEY_CAPSLOCK, 0),  kReport,
        key(KEY_RIGHTALT, 0),  kReport, key(KEY_LEFTSHIFT, 0), kReport,
    };
    EvdevDecoder direct;
    std::vector<MonitorEvent> expected;
    for (const input_event& event : typed) {
        auto decoded = direct.decode(1, event);
        if (decoded && decoded->type == kEventTypeKeyDown && event.value == 1 &&
            (decoded->modifierFlags & kFamilyFlags) != 0) {
            decoded->keyCode = kKeyCodeUnnamed;
            expected.push_back(*decoded);
        } else if (decoded && decoded->type == kEventTypeFlagsChanged) {
            expected.push_back(*decoded);
        }
    }
    ASSERT_EQ(expected.size(), 6U);

    FakeKeyboard keyboard(0, {});
    auto monitor = startMonitor();
    ASSERT_NE(monitor, nullptr);
    ASSERT_EQ(started_, std::vector<bool>{true});
    keyboard.type(typed);
    ASSERT_TRUE(waitForEvents(expected.size()));
    EXPECT_EQ(events_, expected);
}

// The session leaving the front: the held keys are let go and the log says the monitor
// pauses; back in front, it says the monitor reads again.
TEST_F(HelperGlobalMonitorTest, FollowsTheSessionOutOfTheFrontAndBack) {
    RecordingSink sink;
    installNoticeSink(&sink);
    FakeKeyboard keyboard(0, {});
    auto monitor = startMonitor();
    ASSERT_EQ(started_, std::vector<bool>{true});
    keyboard.type({key(KEY_LEFTCTRL, 1), kReport});
    ASSERT_TRUE(waitForEvents(1));
    setSeatOwner(::getuid() + 1);
    ASSERT_TRUE(waitForEvents(2));
    keyboard.setHeld({key(KEY_LEFTSHIFT, 1)});
    setSeatOwner(::getuid());
    ASSERT_TRUE(waitForEvents(3));
    installNoticeSink(nullptr);
    EXPECT_EQ(events_, (std::vector<MonitorEvent>{{12, 59, CT}, {12, 59, 0}, {12, 56, SH}}));
    EXPECT_EQ(sink.keys,
              (std::vector<std::string>{"log.globalMonitorPaused", "log.globalMonitorResumed"}));
}

// A helper that refuses (here: another user's session is in front) says so through the event
// loop; installing its monitor did not wait for it.
TEST_F(HelperGlobalMonitorTest, ARefusingHelperSaysItDidNotStart) {
    setSeatOwner(::getuid() + 1);
    const auto monitor = startMonitor();
    EXPECT_EQ(started_, std::vector<bool>{false});
    EXPECT_TRUE(events_.empty());
}

// Only a helper made setgid by root counts as installed: the one of a build tree does not.
TEST_F(HelperSandboxTest, OnlyASetgidHelperOfRootsCountsAsInstalled) {
    const std::string copy = "/run/systemd/orvane-keyturn-modkeys";
    struct Case {
        uid_t owner;
        mode_t mode;
        bool installed;
    };
    for (const Case c : {Case{0, 02755, true}, Case{0, 0755, false}, Case{1, 02755, false}}) {
        SCOPED_TRACE(std::to_string(c.owner) + " " + std::to_string(c.mode));
        fs::copy_file(KEYTURN_MODKEYS_TEST_HELPER, copy, fs::copy_options::overwrite_existing);
        ASSERT_EQ(::chown(copy.c_str(), c.owner, 0), 0);
        ASSERT_EQ(::chmod(copy.c_str(), c.mode), 0);
        EXPECT_EQ(isInstalledHelper(copy), c.installed);
    }
    EXPECT_FALSE(isInstalledHelper(KEYTURN_MODKEYS_TEST_HELPER));
}

}  // namespace
}  // namespace evdev
}  // namespace keyturn::platform

namespace keyturn::platform {
namespace {

using namespace keyturn::testing;
namespace fs = std::filesystem;

class NoticeKeys : public NoticeSink {
public:
    void notice(const Notice& notice) override { keys.push_back(notice.key); }
    std::vector<std::string> keys;
};

// One notice says how keys are read: the keyboards directly when they open, else the helper
// when one is installed (setgid, root's) and starts, else the X server alone, or, on Wayland or
// without any tap, the hint of what would read them. The helper's comes once it said whether it
// started, from the event loop.
TEST_F(HelperSandboxTest, OneNoticeSaysHowKeysAreRead) {
    const std::string installed = "/run/systemd/installed/orvane-keyturn-modkeys";
    fs::create_directories(fs::path(installed).parent_path());
    fs::copy_file(KEYTURN_MODKEYS_TEST_HELPER, installed);
    ASSERT_EQ(::chmod(installed.c_str(), 02755), 0);
    struct Case {
        bool keyboardsOpen;
        const std::string helper;
        bool tapMade;
        bool wayland;
        const char* notice;
        bool helperRefuses = false;
    };
    const Case cases[] = {
        {true, installed, true, true, "log.keysReadFromKeyboards"},
        {false, installed, true, true, "log.keysReadThroughHelper"},
        {false, installed, true, true, "log.waylandHint", true},
        {false, installed, true, false, "log.keysReadFromXServer", true},
        {false, KEYTURN_MODKEYS_TEST_HELPER, true, false, "log.keysReadFromXServer"},
        {false, KEYTURN_MODKEYS_TEST_HELPER, true, true, "log.waylandHint"},
        {false, KEYTURN_MODKEYS_TEST_HELPER, false, false, "log.keysReadNowhere"},
    };
    int argc = 1;
    char name[] = "key_sources_test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        setSeatOwner(::getuid() + (c.helperRefuses ? 1 : 0));
        fake::FakeEventTapService taps;
        taps.failCreation = !c.tapMade;
        fake::FakeGlobalMonitorService keyboards;
        keyboards.failInstall = !c.keyboardsOpen;
        KeySources sources(taps, keyboards, c.helper, c.wayland);
        NoticeKeys notices;
        installNoticeSink(&notices);
        sources.createTap(kKeyboardEventMask, [](std::uint32_t, const TapEvent* e) { return e; });
        const auto monitor =
            sources.addGlobalMonitor(kKeyboardEventMask, [](const MonitorEvent&) {});
        EXPECT_TRUE(serveEventLoopUntil([&] { return !notices.keys.empty(); }, kLimit));
        installNoticeSink(nullptr);
        EXPECT_EQ(notices.keys, std::vector<std::string>{c.notice});
        EXPECT_EQ(monitor != nullptr, c.keyboardsOpen || c.helper == installed);
    }
}

}  // namespace
}  // namespace keyturn::platform
