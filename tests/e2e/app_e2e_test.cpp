// The application as users start it, from build/OrvaneKeyturn.app, on the test's X server
// (layouts us, de and fr) with trayer as tray host: its start-up lines, its icon in the tray,
// a switch by the combination, Quit from the tray menu, one instance per display; and without
// any display at all. Settings, login item and lock live in a scratch directory of each test.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app_process.h"
#include "english_lines.h"
#include "test_screen.h"
#include "test_x_client.h"

namespace keyturn::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kApp = KEYTURN_BINARY_DIR "/OrvaneKeyturn.app/Contents/MacOS/OrvaneKeyturn";
constexpr const char* kAppName = "OrvaneKeyturn";
// Generous: the machines running these are shared.
constexpr auto kLimit = 10000ms;

// X keycodes.
constexpr unsigned kShiftR = 62;
constexpr unsigned kControlL = 37;

std::string startedLine() {
    return english("log.appStarted", {english("shift.any") + " + " + english("key2.control.any")});
}

class AppE2eTest : public ::testing::Test {
protected:
    AppE2eTest() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "keyturn-app-e2e-XXXXXX").string();
        scratch_ = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~AppE2eTest() override {
        apps_.clear();
        trayHost_.reset();
        if (!scratch_.empty()) {
            std::filesystem::remove_all(scratch_);
        }
    }

    // A user of its own for each start: settings, autostart entry and lock file.
    EnvironmentChanges environment(const std::string& home, bool withDisplay) {
        const char* display = std::getenv("DISPLAY");
        std::optional<std::string> shownOn;
        if (withDisplay && display != nullptr) {
            shownOn = display;
        }
        return {{"HOME", home},
                {"XDG_CONFIG_HOME", home + "/config"},
                {"XDG_RUNTIME_DIR", home},
                {"LANG", "en_US.UTF-8"},
                {"LANGUAGE", std::nullopt},
                {"LC_ALL", std::nullopt},
                {"LC_MESSAGES", std::nullopt},
                {"QT_QPA_PLATFORM", std::nullopt},
                {"WAYLAND_DISPLAY", std::nullopt},
                // A bus of nobody's: no input-method framework of the developer's session.
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/no-bus"},
                {"KEYTURN_INPUT_SOURCES", std::nullopt},
                {"DISPLAY", shownOn}};
    }

    ChildProcess& startApp(const std::string& user = "user", bool withDisplay = true) {
        const std::string home = scratch_ + "/" + user;
        std::filesystem::create_directories(home);
        chmod(home.c_str(), 0700);
        apps_.push_back(std::make_unique<ChildProcess>(kApp, environment(home, withDisplay)));
        return *apps_.back();
    }

    // Starts the app and waits for its last start-up line.
    ChildProcess& startAppAndWait() {
        auto& app = startApp();
        EXPECT_TRUE(app.waitForLine(startedLine(), kLimit)) << app.errorOutput();
        return app;
    }

    bool startTrayHost() {
        trayHost_ = std::make_unique<ChildProcess>("trayer", EnvironmentChanges{});
        const auto deadline = std::chrono::steady_clock::now() + kLimit;
        while (!screen_.hasTrayHost()) {
            if (trayHost_->waitForExit(20ms) || std::chrono::steady_clock::now() > deadline) {
                return false;
            }
        }
        return true;
    }

    std::string scratch_;
    TestScreen screen_;
    std::unique_ptr<ChildProcess> trayHost_;
    std::vector<std::unique_ptr<ChildProcess>> apps_;
};

TEST_F(AppE2eTest, WritesItsStartUpLinesInOrderAndRunsOnWithOrWithoutADisplay) {
    ASSERT_TRUE(screen_.connected());
    struct Case {
        const char* user;
        bool withDisplay;
        const char* tapKey;
        // The input sources chosen; none without a display (nor any framework).
        std::vector<std::string> chosen;
    };
    const Case cases[] = {
        {"on-the-display", true, "log.eventTapStarted", {"Input sources: XKB groups (us, de, fr)"}},
        {"without-display", false, "log.eventTapCreateFailed", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        auto& app = startApp(c.user, c.withDisplay);

        ASSERT_TRUE(app.waitForLine(startedLine(), kLimit)) << app.errorOutput();
        const auto lines = app.lineTexts();
        const std::size_t first = c.chosen.size();
        ASSERT_EQ(lines.size(), first + 6);
        const std::string& monitorLine = lines[first + 3];
        // This machine may or may not let the monitor read the keyboards.
        EXPECT_TRUE(monitorLine == english("log.globalMonitorStarted") ||
                    monitorLine == english("log.globalMonitorFailed"))
            << monitorLine;
        // No tray host runs here: the status item says it waits for one.
        std::vector<std::string> expected = c.chosen;
        expected.insert(
            expected.end(),
            {english("log.statusItemWaitingForTray"), english("log.inputMonitoringHint"),
             english("log.launchAtLoginEnabled"), monitorLine, english(c.tapKey), startedLine()});
        EXPECT_EQ(lines, expected);
        EXPECT_FALSE(app.waitForExit(500ms)) << "it serves its event loop";
    }
}

TEST_F(AppE2eTest, ShowsItsIconInTheTrayAndQuitsWithStatusZeroFromTheTrayMenu) {
    ASSERT_TRUE(screen_.connected());
    ASSERT_TRUE(startTrayHost());
    auto& app = startAppAndWait();

    const auto icon = screen_.waitForWindow(
        [](const ShownWindow& w) { return w.inTray && w.className == kAppName; }, kLimit);
    ASSERT_TRUE(icon) << "no icon in the tray";
    // The icon is painted after it is embedded: wait for its colours rather than a time.
    PixelShares shares;
    for (const auto deadline = std::chrono::steady_clock::now() + kLimit;
         std::chrono::steady_clock::now() < deadline && shares.blue < 0.2;
         shares = screen_.pixelShares(icon->rect)) {
        app.waitForExit(50ms);
    }
    EXPECT_GT(shares.blue, 0.2) << "the icon's blue face";
    EXPECT_GT(shares.white, 0.03) << "the icon's white arrow";

    screen_.click(icon->rect.x + icon->rect.width / 2, icon->rect.y + icon->rect.height / 2);
    const auto menu = screen_.waitForWindow(
        [](const ShownWindow& w) {
            return w.overrideRedirect && w.className == kAppName && w.rect.height > 40;
        },
        kLimit);
    ASSERT_TRUE(menu) << "the menu did not open";
    // Quit is the last entry.
    screen_.click(menu->rect.x + menu->rect.width / 2, menu->rect.y + menu->rect.height - 10);

    EXPECT_EQ(app.waitForExit(kLimit), 0) << app.errorOutput();
}

TEST_F(AppE2eTest, SwitchesToTheNextLayoutWhenTheCombinationIsPressed) {
    TestXClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    keyboard.lockGroup(0);
    keyboard.watchGroupChanges();
    startAppAndWait();

    keyboard.key(kShiftR, true);
    keyboard.key(kControlL, true);
    keyboard.key(kControlL, false);
    keyboard.key(kShiftR, false);

    ASSERT_TRUE(keyboard.waitForGroupChange(kLimit));
    EXPECT_EQ(keyboard.lockedGroup(), 1u);
}

// As a click in a launcher or a second autostart does it.
TEST_F(AppE2eTest, ASecondStartBringsTheRunningOnesPreferencesForwardAndEndsWithStatusZero) {
    ASSERT_TRUE(screen_.connected());
    auto& first = startAppAndWait();
    auto& second = startApp();

    EXPECT_EQ(second.waitForExit(kLimit), 0);
    EXPECT_NE(second.errorOutput().find("already running"), std::string::npos)
        << second.errorOutput();
    EXPECT_TRUE(second.lineTexts().empty());
    const auto preferences = screen_.waitForWindow(
        [](const ShownWindow& w) {
            return w.className == kAppName && !w.inTray && !w.overrideRedirect &&
                   w.rect.width == 480;
        },
        kLimit);
    EXPECT_TRUE(preferences) << "the running one shows its Preferences";
    EXPECT_FALSE(first.waitForExit(100ms)) << "the first one runs on";
}

// Settings files that once crashed or stopped every start: the program starts, reads them as
// empty settings and leaves them as they are until it saves.
TEST_F(AppE2eTest, StartsWhateverLiesWhereItsSettingsFileShouldBe) {
    std::string deep;
    for (const char* tag : {"<array>", "</array>"}) {
        for (int i = 0; i < 40000; ++i) {
            deep += tag;
        }
    }
    const std::string plistHead = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>";
    struct Case {
        const char* user;
        std::optional<std::string> content;  // none: a FIFO
    };
    const Case cases[] = {
        {"deeply-nested",
         plistHead + "<key>HotkeysEnabled</key><false/><key>x</key>" + deep + "</dict></plist>"},
        {"nul-in-a-string", plistHead + "<key>HotkeysEnabled</key><false/><key>x</key><string>a" +
                                std::string(1, '\0') + "b</string></dict></plist>"},
        {"fifo", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        const std::string folder = scratch_ + "/" + c.user + "/config/OrvaneKeyturn";
        std::filesystem::create_directories(folder);
        const std::string file = folder + "/defaults.plist";
        if (c.content) {
            std::ofstream(file, std::ios::binary) << *c.content;
        } else {
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        }
        auto& app = startApp(c.user);
        EXPECT_TRUE(app.waitForLine(startedLine(), kLimit)) << app.errorOutput();
        EXPECT_FALSE(app.waitForExit(200ms));
        EXPECT_EQ(std::filesystem::status(file).type(), c.content
                                                            ? std::filesystem::file_type::regular
                                                            : std::filesystem::file_type::fifo);
    }
}

// The user switched the program off in the desktop's startup settings: a start never switches
// it back on, and its line says where to switch it on.
TEST_F(AppE2eTest, LeavesAnAutostartEntrySwitchedOffByTheUserAsItIs) {
    const std::string folder = scratch_ + "/user/config/autostart";
    std::filesystem::create_directories(folder);
    const std::string entry = folder + "/orvane-keyturn.desktop";
    const std::string text =
        "[Desktop Entry]\nType=Application\nExec=\"" + std::string(kApp) + "\"\nHidden=true\n";
    std::ofstream(entry) << text;

    auto& app = startAppAndWait();
    const std::string failed = english(
        "log.launchAtLoginFailed",
        {entry + " is switched off in the desktop's startup applications settings; switch Orvane "
                 "Keyturn on there"});
    const auto lines = app.lineTexts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), failed), lines.end()) << failed;
    std::ifstream kept(entry);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), text);
}

}  // namespace
}  // namespace keyturn::testing
