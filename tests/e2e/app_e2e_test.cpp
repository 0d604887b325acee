// The application as users start it, from build/OrvaneKeyturn.app, on the test's X server
// (layouts us, de and fr) with trayer as tray host: its start-up lines, its icon in the tray,
// a switch by the combination, Quit from the tray menu, one instance per display; and without
// any display at all. Settings, login item and lock live in a scratch directory of each test.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app_process.h"
#include "english_lines.h"
#include "test_screen.h"
#include "test_x_client.h"

namespace keyturn::testing {
namespace {

using namespace std::chrono_literals;

// Generous: the machines running these are shared.
constexpr auto kLimit = 10000ms;

// X keycodes.
constexpr unsigned kShiftR = 62;
constexpr unsigned kControlL = 37;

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
        return appUserEnvironment(home, shownOn);
    }

    ChildProcess& startApp(const std::string& user = "user", bool withDisplay = true,
                           const EnvironmentChanges& changes = {}) {
        const std::string home = scratch_ + "/" + user;
        std::filesystem::create_directories(home);
        chmod(home.c_str(), 0700);
        EnvironmentChanges variables = environment(home, withDisplay);
        for (const auto& [name, value] : changes) {
            variables[name] = value;
        }
        apps_.push_back(std::make_unique<ChildProcess>(kApp, variables));
        return *apps_.back();
    }

    // Starts the app and waits for its last start-up line.
    ChildProcess& startAppAndWait() {
        auto& app = startApp();
        EXPECT_TRUE(app.waitForLine(englishStartedLine(), kLimit)) << app.errorOutput();
        return app;
    }

    bool startTrayHost() {
        trayHost_ = testing::startTrayHost(kLimit);
        return trayHost_ != nullptr;
    }

    std::string scratch_;
    TestScreen screen_;
    std::unique_ptr<ChildProcess> trayHost_;
    std::vector<std::unique_ptr<ChildProcess>> apps_;
};

// Without an X display it runs only on a platform the user named (Qt's offscreen one here).
TEST_F(AppE2eTest, WritesItsStartUpLinesInOrderAndRunsOnWithOrWithoutAnXDisplay) {
    ASSERT_TRUE(screen_.connected());
    struct Case {
        const char* user;
        bool withDisplay;
        EnvironmentChanges changes;
        const char* tapKey;
        // How keys are read when the keyboards cannot be.
        const char* keysReadKey;
        // The input sources chosen; none without an X display (nor any framework).
        std::vector<std::string> chosen;
    };
    const Case cases[] = {
        {"on-the-display",
         true,
         {},
         "log.eventTapStarted",
         "log.keysReadFromXServer",
         {"Input sources: XKB groups (us, de, fr)"}},
        {"offscreen",
         false,
         {{"QT_QPA_PLATFORM", "offscreen"}},
         "log.eventTapCreateFailed",
         "log.keysReadNowhere",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        auto& app = startApp(c.user, c.withDisplay, c.changes);

        ASSERT_TRUE(app.waitForLine(englishStartedLine(), kLimit)) << app.errorOutput();
        // The input sources are chosen on a thread of their own, once the loop runs.
        for (const std::string& line : c.chosen) {
            ASSERT_TRUE(app.waitForLine(line, kLimit)) << app.errorOutput();
        }
        auto lines = app.lineTexts();
        // This machine may or may not let the monitor read the keyboards; with none yet the
        // monitor says it waits for one.
        const std::string waiting = english("log.globalMonitorWaitingForKeyboard", {"/dev/input"});
        std::vector<std::string> monitorLines{english(c.keysReadKey),
                                              english("log.globalMonitorFailed")};
        const std::string direct = english("log.keysReadFromKeyboards");
        if (std::find(lines.begin(), lines.end(), waiting) != lines.end()) {
            monitorLines = {waiting, direct, english("log.globalMonitorStarted")};
        } else if (std::find(lines.begin(), lines.end(), english("log.globalMonitorStarted")) !=
                   lines.end()) {
            monitorLines = {direct, english("log.globalMonitorStarted")};
        }
        // No tray host runs here: the status item says it waits for one.
        std::vector<std::string> expected{english("log.statusItemWaitingForTray"),
                                          english("log.inputMonitoringHint"),
                                          english("log.launchAtLoginEnabled")};
        expected.insert(expected.end(), monitorLines.begin(), monitorLines.end());
        expected.insert(expected.end(), {english(c.tapKey), englishStartedLine()});
        expected.insert(expected.end(), c.chosen.begin(), c.chosen.end());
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
    auto& app = startAppAndWait();

    keyboard.key(kShiftR, true);
    keyboard.key(kControlL, true);
    keyboard.key(kControlL, false);
    keyboard.key(kShiftR, false);

    ASSERT_TRUE(keyboard.waitForGroupChange(kLimit)) << [&] {
        app.readAvailable();
        std::string text;
        for (const std::string& line : app.lineTexts()) {
            text += line + "\n";
        }
        return text + app.errorOutput();
    }();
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

// The state letter of a process in /proc (R, S, T for stopped ...); 0 when it is gone.
char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    const auto end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() ? text[end + 2] : '\0';
}

// Stops a process while it lives and lets it go on when it ends.
class Stopped {
public:
    explicit Stopped(pid_t pid) : pid_(pid) { kill(pid_, SIGSTOP); }
    ~Stopped() { kill(pid_, SIGCONT); }
    Stopped(const Stopped&) = delete;
    Stopped& operator=(const Stopped&) = delete;

    // Waits at most for limit until the kernel has stopped it.
    bool waitUntilStopped(std::chrono::milliseconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (processState(pid_) != 'T') {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            poll(nullptr, 0, 5);
        }
        return true;
    }

private:
    pid_t pid_;
};

// A running instance that is stopped (SIGSTOP) cannot answer: each later start says so and
// ends with status 1, also those that find its queue of rings full. Let go on, it answers
// the next start again.
TEST_F(AppE2eTest, ASecondStartAgainstAStoppedInstanceSaysSoAndEndsWithStatusOne) {
    ASSERT_TRUE(screen_.connected());
    auto& first = startAppAndWait();
    {
        const Stopped stopped(first.pid());
        ASSERT_TRUE(stopped.waitUntilStopped(kLimit));
        // More than the door's queue holds, all at once.
        std::vector<ChildProcess*> later;
        for (int i = 0; i < 8; ++i) {
            later.push_back(&startApp());
        }
        for (ChildProcess* second : later) {
            EXPECT_EQ(second->waitForExit(kLimit), 1) << second->errorOutput();
            EXPECT_NE(second->errorOutput().find("already running for this user and display, but "
                                                 "it did not answer: it is stopped or hung.\n"),
                      std::string::npos)
                << second->errorOutput();
            EXPECT_TRUE(second->lineTexts().empty());
        }
    }
    auto& resumed = startApp();
    EXPECT_EQ(resumed.waitForExit(kLimit), 0) << resumed.errorOutput();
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
        EXPECT_TRUE(app.waitForLine(englishStartedLine(), kLimit)) << app.errorOutput();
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

// Standard output is a pipe nobody empties (a stalled reader, a terminal paused with Ctrl-S):
// the program goes on switching, and once the reader comes back the lines follow in order
// with the count of those that did not fit.
TEST_F(AppE2eTest, KeepsSwitchingWhileNobodyReadsItsOutput) {
    TestXClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    keyboard.lockGroup(0);
    keyboard.watchGroupChanges();
    const std::string home = scratch_ + "/stalled-output";
    std::filesystem::create_directories(home);
    chmod(home.c_str(), 0700);
    const std::string output = scratch_ + "/output";
    ASSERT_EQ(mkfifo(output.c_str(), 0600), 0);
    apps_.push_back(std::make_unique<ChildProcess>(
        "sh", environment(home, true),
        std::vector<std::string>{"-c", "exec \"$0\" >\"$1\"", kApp, output}));
    const int reader = open(output.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    std::string text;
    const auto readFor = [&](const std::string& wanted) {
        char buffer[65536];
        for (const auto deadline = std::chrono::steady_clock::now() + kLimit;
             text.find(wanted) == std::string::npos &&
             std::chrono::steady_clock::now() < deadline;) {
            pollfd ready{reader, POLLIN, 0};
            if (poll(&ready, 1, 50) == 1) {
                const ssize_t count = read(reader, buffer, sizeof(buffer));
                text.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
            }
        }
        return text.find(wanted) != std::string::npos;
    };
    ASSERT_TRUE(readFor(englishStartedLine()));

    // About 300 bytes of state line for each change: several times what the pipe and the
    // program's buffer hold together.
    for (int i = 0; i < 2000; ++i) {
        keyboard.sendKey(kShiftR, i % 2 == 0);
    }
    keyboard.key(kShiftR, true);
    keyboard.key(kControlL, true);
    keyboard.key(kControlL, false);
    keyboard.key(kShiftR, false);
    ASSERT_TRUE(keyboard.waitForGroupChange(kLimit)) << "the program waits for its reader";
    EXPECT_EQ(keyboard.lockedGroup(), 1u);

    ASSERT_TRUE(readFor("log lines were not written to standard output"));
    const auto note = text.rfind('\n', text.find("log lines were not written"));
    EXPECT_EQ(text.rfind(english("log.state", {""}), note), text.rfind('\n', note - 1) + 1)
        << "whole lines up to the note";
    close(reader);
}

// The lock names the X server, not the text of DISPLAY: ":N", ":N.0" and "unix:N" are one
// server, so each of them rings the running one.
TEST_F(AppE2eTest, ASecondStartOnTheSameServerUnderAnyNameOfItEndsWithStatusZero) {
    const std::string display = std::getenv("DISPLAY");
    const std::string number = display.substr(display.find(':') + 1);
    auto& first = startAppAndWait();
    for (const std::string& named : {display, ":" + number + ".0", "unix:" + number}) {
        SCOPED_TRACE(named);
        auto& second = startApp("user", true, {{"DISPLAY", named}});

        EXPECT_EQ(second.waitForExit(kLimit), 0);
        EXPECT_NE(second.errorOutput().find("already running"), std::string::npos)
            << second.errorOutput();
        EXPECT_TRUE(second.lineTexts().empty());
    }
    EXPECT_FALSE(first.waitForExit(100ms)) << "the first one runs on";
}

// One line of ours and status 1, never Qt's abort nor a program running unseen: no display
// at all, an X display that is not there, and Wayland where Qt cannot open it.
TEST_F(AppE2eTest, ADisplayThatCannotBeOpenedEndsWithOneLineAndStatusOne) {
    struct Case {
        const char* user;
        EnvironmentChanges changes;
        const char* line;
    };
    const Case cases[] = {
        {"no-display",
         {{"DISPLAY", std::nullopt}},
         "Orvane Keyturn cannot start: there is no display (neither DISPLAY nor WAYLAND_DISPLAY "
         "is set)."},
        {"no-server", {{"DISPLAY", ":1999"}}, "Orvane Keyturn cannot open the X display :1999."},
        {"no-wayland",
         {{"DISPLAY", std::nullopt},
          {"WAYLAND_DISPLAY", "keyturn-no-such-compositor"},
          {"QT_QPA_PLATFORM", "wayland"}},
         "Orvane Keyturn cannot start: Qt could open no display (QT_QPA_PLATFORM=wayland, "
         "WAYLAND_DISPLAY=keyturn-no-such-compositor, DISPLAY=unset)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        auto& app = startApp(c.user, true, c.changes);

        EXPECT_EQ(app.waitForExit(kLimit), 1) << app.errorOutput();
        EXPECT_NE(app.errorOutput().find(std::string(c.line) + "\n"), std::string::npos)
            << app.errorOutput();
        EXPECT_TRUE(app.lineTexts().empty());
    }
}

// A signal quits as Quit does: through the event loop, with status 0.
TEST_F(AppE2eTest, TermIntAndHangUpQuitThroughTheEventLoopWithStatusZero) {
    for (const auto& [signal, name] :
         {std::pair{SIGTERM, "TERM"}, std::pair{SIGINT, "INT"}, std::pair{SIGHUP, "HUP"}}) {
        SCOPED_TRACE(name);
        auto& app = startAppAndWait();
        ASSERT_EQ(kill(app.pid(), signal), 0);

        EXPECT_EQ(app.waitForExit(kLimit), 0) << app.errorOutput();
        EXPECT_EQ(app.lineTexts().back(), english("log.quitOnSignal", {name}));
    }
}

// The X server goes away under the running program: our line, status 1.
TEST_F(AppE2eTest, ALostXServerEndsWithItsLineAndStatusOne) {
    // -noreset: the program's first connection (naming the server for its lock) is closed before
    // Qt connects, and a server that resets when its last client leaves refuses Qt meanwhile.
    ChildProcess server("Xvfb", {}, {"-displayfd", "1", "-noreset", "-nolisten", "tcp"});
    const auto number = server.waitForLine("", kLimit);
    ASSERT_TRUE(number) << server.errorOutput();
    const std::string display = ":" + *number;
    auto& app = startApp("lost-server", true, {{"DISPLAY", display}});
    ASSERT_TRUE(app.waitForLine(englishStartedLine(), kLimit)) << app.errorOutput();

    server.terminate();

    EXPECT_EQ(app.waitForExit(kLimit), 1) << app.errorOutput();
    EXPECT_EQ(app.lineTexts().back(), english("log.displayConnectionLost", {display}))
        << app.errorOutput();
}

}  // namespace
}  // namespace keyturn::testing
