// Times a switch through a desktop's own layout service, from the key event to the read-back
// of the new layout. Runs inside a desktop session started by run_with_desktop.sh and prints
// figures; it asserts nothing:
//
//   tests/desktops/run_with_desktop.sh kde|sway|gnome build/tests/desktops/desktop_latency_probe
//
// Each sample: Shift_L is pressed through XTest on the session's Xwayland, then the time from
// the press of Control_L to the moment the host process (our tap, engine and the session's
// input-source chain, forced to the desktop's provider) has read the new layout back from the
// desktop; both ends on the machine's monotonic clock. On GNOME the host first installs the
// shell extension, and the shell is restarted so that it loads it, as a new login would.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "app_process.h"
#include "host_selections.h"
#include "switch_probe.h"

namespace {

using namespace keyturn::testing;
using namespace std::chrono_literals;

constexpr int kBlocks = 10;
// The engine takes one switch request per 0.2 s; samples are spaced beyond that.
constexpr auto kDebounceGap = 220ms;

// The desktop the session runs, as run_with_desktop.sh started it.
std::string sessionDesktop() {
    if (std::getenv("SWAYSOCK") != nullptr) {
        return "sway";
    }
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    return desktop != nullptr && std::string(desktop) == "GNOME" ? "gnome" : "kde";
}

// A host run once installs the extension; the restarted shell loads it and its Xwayland comes
// back on the display the session names.
bool loadGnomeExtension(const EnvironmentChanges& environment) {
    {
        ChildProcess host(KEYTURN_INPUT_SOURCE_HOST, environment);
        if (!host.waitForLine("ready", 10000ms)) {
            return false;
        }
    }
    const std::string session = std::getenv("KEYTURN_TEST_SESSION");
    if (std::system((session + "/restart-desktop").c_str()) != 0) {
        return false;
    }
    std::string display;
    std::ifstream(session + "/display") >> display;
    setenv("DISPLAY", display.c_str(), 1);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::string desktop = sessionDesktop();
    const EnvironmentChanges environment{{"KEYTURN_INPUT_SOURCES", desktop}};
    if (desktop == "gnome" && !loadGnomeExtension(environment)) {
        std::cerr << "desktop_latency_probe: the GNOME Shell extension did not load\n";
        return 1;
    }
    TestXClient client;
    if (!client.connected()) {
        std::cerr << "desktop_latency_probe: cannot open the X display\n";
        return 1;
    }
    Samples samples;
    for (int block = 0; block < kBlocks; ++block) {
        ChildProcess host(KEYTURN_INPUT_SOURCE_HOST, environment);
        if (!host.waitForLine("ready", 10000ms)) {
            std::cerr << "desktop_latency_probe: the host did not start\n";
            return 1;
        }
        std::size_t read = host.lines().size();
        measureBlock(
            client, kDebounceGap, [&] { return nextSelection(host, read); }, samples);
    }
    report(desktop.c_str(), samples);
    return 0;
}
