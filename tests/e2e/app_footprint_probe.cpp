// A probe, not a test: the application's footprint as users start it, on the X display named
// by DISPLAY (run it under run_with_xvfb.sh). Prints, and asserts nothing:
//   - the time from starting the process to its last start-up line, over several starts;
//   - resident memory after start and after 10,000 key events pressed through XTest;
//   - CPU time used over 10 idle seconds, and while handling those events.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app_process.h"
#include "test_x_client.h"

namespace {

using keyturn::testing::ChildProcess;
using keyturn::testing::cpuMilliseconds;
using keyturn::testing::EnvironmentChanges;
using keyturn::testing::kApp;
using keyturn::testing::TestXClient;
using namespace std::chrono_literals;

// The start of the English "log.appStarted" line.
constexpr const char* kStartedPrefix = "Orvane Keyturn started.";
constexpr int kStarts = 10;
constexpr int kKeyEvents = 10000;
constexpr auto kIdleTime = 10s;
constexpr auto kLimit = 30s;

// X keycodes.
constexpr unsigned kShiftL = 50;
constexpr unsigned kKeyA = 38;

EnvironmentChanges environmentIn(const std::string& home) {
    return {{"HOME", home},
            {"XDG_CONFIG_HOME", home + "/config"},
            {"XDG_RUNTIME_DIR", home},
            {"LANG", "en_US.UTF-8"},
            {"LANGUAGE", std::nullopt},
            {"QT_QPA_PLATFORM", std::nullopt}};
}

long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

double millisecondsBetween(ChildProcess::Clock::time_point from,
                           ChildProcess::Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Starts the application and returns the time to its start line, or a negative time.
double timeToStart(const std::string& home) {
    ChildProcess app(kApp, environmentIn(home));
    if (!app.waitForLine(kStartedPrefix, kLimit)) {
        return -1;
    }
    return millisecondsBetween(app.startedAt(), app.lines().back().readAt);
}

// Presses Shift, A, releases A, Shift: four events, two flags changes among them. Keeps
// reading the application's output so that it never waits on a full pipe.
void pressKeys(TestXClient& keyboard, ChildProcess& app, int events) {
    for (int i = 0; i < events / 4; ++i) {
        keyboard.key(kShiftL, true);
        keyboard.key(kKeyA, true);
        keyboard.key(kKeyA, false);
        keyboard.key(kShiftL, false);
        app.readAvailable();
    }
}

}  // namespace

int main() {
    TestXClient keyboard;
    if (!keyboard.connected()) {
        std::cerr << "app_footprint_probe: cannot open the X display\n";
        return 1;
    }
    const auto scratch =
        std::filesystem::temp_directory_path() / ("keyturn-footprint-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    std::filesystem::permissions(scratch, std::filesystem::perms::owner_all);
    const std::string home = scratch.string();

    std::vector<double> starts;
    for (int i = 0; i < kStarts; ++i) {
        starts.push_back(timeToStart(home));
    }
    std::sort(starts.begin(), starts.end());
    std::cout << "start to \"log.appStarted\" over " << kStarts << " starts: min " << starts.front()
              << " ms, median " << starts[starts.size() / 2] << " ms, max " << starts.back()
              << " ms\n";

    ChildProcess app(kApp, environmentIn(home));
    if (!app.waitForLine(kStartedPrefix, kLimit)) {
        std::cerr << "app_footprint_probe: the application did not start\n" << app.errorOutput();
        return 1;
    }
    const auto startLines = app.lines().size();
    std::cout << "resident memory after start: " << residentKilobytes(app.pid()) << " kB\n";

    const long idleBefore = cpuMilliseconds(app.pid());
    std::this_thread::sleep_for(kIdleTime);
    std::cout << "CPU time over " << kIdleTime.count()
              << " idle seconds: " << cpuMilliseconds(app.pid()) - idleBefore << " ms\n";

    const long busyBefore = cpuMilliseconds(app.pid());
    pressKeys(keyboard, app, kKeyEvents);
    // Each Shift change gives one state line.
    const bool handled = app.waitForLineCount(startLines + kKeyEvents / 2, kLimit);
    std::cout << "CPU time for " << kKeyEvents
              << " key events: " << cpuMilliseconds(app.pid()) - busyBefore << " ms"
              << (handled ? "" : " (not all handled in time)") << "\n";
    std::cout << "resident memory after " << kKeyEvents
              << " key events: " << residentKilobytes(app.pid()) << " kB\n";

    app.terminate();
    std::filesystem::remove_all(scratch);
    return 0;
}
