// Times a switch by the application itself (build/OrvaneKeyturn.app with its tables, standard
// output read here, Qt) beside the X server's own toggle and a minimal client, with the same
// human timing for all three: Shift_L pressed, Control_L 50 ms later, and the time from the
// XTest press of Control_L to the XKB state notification of the group change on this probe's
// own connection. Run it under a private Xvfb with several layouts:
//
//   tests/e2e/run_with_xvfb.sh build/tests/e2e/app_latency_probe [--diagnostics] [--no-note]
//
// --no-note turns off the note that names the new source after each switch, a window of its
// own on the application's display.
//
// --diagnostics opens the Diagnostics window first, as a user does: the tray icon's menu (a
// trayer on the display), About, then its Diagnostics button.
//
// --key-after-chord times something else: whether a switch holds the application's loop. Left
// Option goes down 3 ms after the chord's Control, and the time is that from its press to the
// application's state line showing it (read from its standard output).
//
// The application runs on the display given; the server's toggle (grp:ctrl_shift_toggle) and
// the minimal client (this program started with --minimal-client: XInput2 raw events, then
// XkbLockGroup of the next group, no toolkit and no round trip) take turns on a second Xvfb
// this probe starts, so that the application never sees their chords. The three take turns in
// blocks, so that all meet the same load of a shared machine. A probe, not a test: it prints
// figures and asserts nothing.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app_process.h"
#include "english_lines.h"
#include "key_after_chord.h"
#include "switch_probe.h"
#include "test_screen.h"
#include "test_x_client.h"

extern char** environ;

namespace keyturn::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kLimit = 10000ms;
// 20 rounds of 10: with 200 samples a contender's p99 is not simply its slowest sample.
constexpr int kRounds = 20;
// As a person types: Control follows Shift after 50 ms. The application takes one switch
// request per 0.2 s; every contender's samples are spaced beyond that alike.
constexpr ChordTiming kHumanTiming{50ms, 10};
constexpr auto kGap = 200ms;

// X keycodes.
constexpr int kShiftL = 50;
constexpr int kShiftR = 62;
constexpr int kControlL = 37;
constexpr int kControlR = 105;
constexpr int kKeysAfterChord = 60;

// ---- The minimal client ----

int runMinimalClient() {
    Display* display = XOpenDisplay(nullptr);
    int xiOpcode = 0;
    int event = 0;
    int error = 0;
    int xkbEvent = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (display == nullptr ||
        !XQueryExtension(display, "XInputExtension", &xiOpcode, &event, &error) ||
        !XkbQueryExtension(display, &event, &xkbEvent, &error, &major, &minor)) {
        return 1;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask,
                          XkbGroupStateMask);
    // Start-up only: the group count and the current group.
    XkbDescPtr keyboard = XkbGetKeyboard(display, XkbControlsMask, XkbUseCoreKbd);
    XkbGetControls(display, XkbGroupsWrapMask, keyboard);
    const int groups = keyboard->ctrls->num_groups > 0 ? keyboard->ctrls->num_groups : 1;
    XkbFreeKeyboard(keyboard, 0, True);
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    int group = state.locked_group;
    std::printf("ready\n");
    std::fflush(stdout);

    bool shiftDown = false;
    for (;;) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == xkbEvent) {
            group = reinterpret_cast<XkbEvent&>(e).state.locked_group;
            continue;
        }
        if (e.type != GenericEvent || e.xcookie.extension != xiOpcode ||
            !XGetEventData(display, &e.xcookie)) {
            continue;
        }
        const auto* raw = static_cast<const XIRawEvent*>(e.xcookie.data);
        const bool down = e.xcookie.evtype == XI_RawKeyPress;
        if (raw->detail == kShiftL || raw->detail == kShiftR) {
            shiftDown = down;
        } else if (down && shiftDown && (raw->detail == kControlL || raw->detail == kControlR)) {
            group = (group + 1) % groups;
            XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(group));
            XFlush(display);
        }
        XFreeEventData(display, &e.xcookie);
    }
}

// ---- The second X server ----

class SecondServer {
public:
    SecondServer() {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-noreset",   "-nolisten",
                              "tcp",  "-screen",    "0",        "640x480x24", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) !=
            0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        char number[16] = {};
        if (pid_ > 0 && read(fds[0], number, sizeof number - 1) > 0) {
            name_ = ":" + std::string(number).substr(0, std::string(number).find('\n'));
        }
        close(fds[0]);
    }
    ~SecondServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    SecondServer(const SecondServer&) = delete;
    SecondServer& operator=(const SecondServer&) = delete;

    const std::string& name() const { return name_; }
    // Sets the layouts us, de and fr, with the option given (none for the empty text).
    bool setKeymap(const std::string& option) const {
        if (name_.empty()) {
            return false;
        }
        const std::string command = "setxkbmap -display " + name_ + " -layout us,de,fr -option ''" +
                                    (option.empty() ? "" : " -option " + option);
        return std::system(command.c_str()) == 0;
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// ---- The application ----

std::optional<ShownWindow> waitForAppWindow(TestScreen& screen, int width) {
    return screen.waitForWindow(
        [&](const ShownWindow& w) {
            return w.className == kAppName && !w.inTray && !w.overrideRedirect &&
                   w.rect.width == width;
        },
        kLimit);
}

// The tray icon's menu, its first entry (About), then the About window's Diagnostics button
// (centred, near its bottom edge).
bool openDiagnostics(TestScreen& screen) {
    const auto icon = screen.waitForWindow(
        [](const ShownWindow& w) { return w.inTray && w.className == kAppName; }, kLimit);
    if (!icon) {
        return false;
    }
    std::this_thread::sleep_for(500ms);
    screen.click(icon->rect.x + icon->rect.width / 2, icon->rect.y + icon->rect.height / 2);
    const auto menu = screen.waitForWindow(
        [](const ShownWindow& w) {
            return w.overrideRedirect && w.className == kAppName && w.rect.height > 40;
        },
        kLimit);
    if (!menu) {
        return false;
    }
    screen.click(menu->rect.x + menu->rect.width / 2, menu->rect.y + 12);
    const auto about = waitForAppWindow(screen, 360);
    if (!about) {
        return false;
    }
    std::this_thread::sleep_for(500ms);
    screen.click(about->rect.x + about->rect.width / 2,
                 about->rect.y + about->rect.height - 24 - 14);
    return waitForAppWindow(screen, 500).has_value();
}

void printRatios(const Samples& app, const Samples& server, const Samples& minimal) {
    const double appMedian = percentile(app.microseconds, 0.5);
    const double serverMedian = percentile(server.microseconds, 0.5);
    const double minimalMedian = percentile(minimal.microseconds, 0.5);
    if (serverMedian > 0 && minimalMedian > 0) {
        std::printf(
            "median ratios: application / server toggle %.2f, application / minimal "
            "client %.2f\n",
            appMedian / serverMedian, appMedian / minimalMedian);
    }
}

// One block of a contender's switches, timed on a connection opened for it. The server reports
// a change to its newest listener first, so this one hears each switch before the contender's
// own connections do, and it holds no change from an earlier block. False when it cannot
// connect.
bool measureContender(const std::string& displayName, Samples& samples,
                      const std::function<void()>& afterEachSwitch) {
    TestXClient listener(displayName);
    if (!listener.connected()) {
        std::cerr << "app_latency_probe: cannot connect to " << displayName << "\n";
        return false;
    }
    listener.watchGroupChanges();
    measureBlock(
        listener, kGap,
        [&] {
            const auto done = groupChanged(listener);
            afterEachSwitch();
            return done;
        },
        samples, kHumanTiming);
    return true;
}

// Times the handling of a key pressed kKeyAfterChord after each chord's switch was asked for.
void measureKeyAfterChord(ChildProcess& app, const std::string& displayName) {
    const Samples samples = timeKeysAfterChords(app, displayName, kKeysAfterChord);
    std::printf("Left Option pressed %lld ms after the chord's Control, its state line read:\n",
                static_cast<long long>(kKeyAfterChord.count()));
    report("key after chord", samples);
}

// Times the application's switches beside the server's toggle and the minimal client.
bool measureContenders(ChildProcess& app, const std::string& appDisplayName,
                       const SecondServer& second, bool withDiagnostics) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    Samples ofApp;
    Samples ofServer;
    Samples ofMinimal;
    long appMilliseconds = 0;
    for (int round = 0; round < kRounds; ++round) {
        app.readAvailable();
        const long before = cpuMilliseconds(app.pid());
        // Its output is read after each switch, so that the pipe never fills.
        if (!measureContender(appDisplayName, ofApp, [&] { app.readAvailable(); })) {
            return false;
        }
        appMilliseconds += cpuMilliseconds(app.pid()) - before;
        app.readAvailable();

        second.setKeymap("grp:ctrl_shift_toggle");
        if (!measureContender(second.name(), ofServer, [] {})) {
            return false;
        }
        second.setKeymap("");

        ChildProcess minimal(
            self, {{"DISPLAY", second.name()}, {"KEYTURN_PROBE_ROLE", "minimal-client"}});
        if (!minimal.waitForLine("ready", kLimit)) {
            std::cerr << "app_latency_probe: the minimal client did not start\n";
            return false;
        }
        if (!measureContender(second.name(), ofMinimal, [] {})) {
            return false;
        }
    }
    std::printf(
        "Diagnostics window: %s; Shift held %lld ms before Control, %lld ms between "
        "chords\n",
        withDiagnostics ? "open" : "closed", static_cast<long long>(kHumanTiming.hold.count()),
        static_cast<long long>(kGap.count()));
    report("application", ofApp);
    report("server toggle", ofServer);
    report("minimal client", ofMinimal);
    printRatios(ofApp, ofServer, ofMinimal);
    const auto chords = static_cast<double>(kRounds * (kHumanTiming.samples + 1));
    std::printf("application CPU time per chord (press and release): %.2f ms\n",
                static_cast<double>(appMilliseconds) / chords);
    return true;
}

struct ProbeOptions {
    bool withDiagnostics = false;
    bool keyAfterChord = false;
    bool withoutNote = false;
};

// The application's stored settings: the note off, when asked.
void writeSettings(const std::string& home, bool withoutNote) {
    if (!withoutNote) {
        return;
    }
    const std::filesystem::path folder = std::filesystem::path(home) / "config/OrvaneKeyturn";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "defaults.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>SourceIndicatorEnabled</key><false/></dict></plist>\n";
}

int runProbe(const ProbeOptions& options) {
    const bool withDiagnostics = options.withDiagnostics;
    TestScreen screen;
    // Other programs start servers on this machine too: a display number taken by another
    // server at the same moment gives one that does not answer; then again.
    std::unique_ptr<SecondServer> server;
    for (int attempt = 0; attempt < 5 && !(server && server->setKeymap("")); ++attempt) {
        server = std::make_unique<SecondServer>();
    }
    const SecondServer& second = *server;
    if (!screen.connected() || !second.setKeymap("")) {
        std::cerr << "app_latency_probe: no X display, or the second Xvfb did not start\n";
        return 1;
    }
    // DISPLAY is set: the screen has connected to it.
    const std::string appDisplayName = std::getenv("DISPLAY");

    std::string pattern =
        (std::filesystem::temp_directory_path() / "keyturn-latency-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return 1;
    }
    const std::string home = pattern;
    writeSettings(home, options.withoutNote);
    std::unique_ptr<ChildProcess> trayHost;
    if (withDiagnostics && !(trayHost = startTrayHost(kLimit))) {
        std::cerr << "app_latency_probe: trayer did not start\n";
        return 1;
    }
    int status = 0;
    {
        ChildProcess app(kApp, appUserEnvironment(home, appDisplayName));
        if (!app.waitForLine(englishStartedLine(), kLimit)) {
            std::cerr << "app_latency_probe: the application did not start\n" << app.errorOutput();
            return 1;
        }
        if (withDiagnostics && !openDiagnostics(screen)) {
            std::cerr << "app_latency_probe: the Diagnostics window did not open\n";
            return 1;
        }
        if (options.keyAfterChord) {
            measureKeyAfterChord(app, appDisplayName);
        } else if (!measureContenders(app, appDisplayName, second, withDiagnostics)) {
            return 1;
        }
        status = app.waitForExit(0ms).has_value() ? 1 : 0;
    }
    trayHost.reset();
    std::filesystem::remove_all(home);
    return status;
}

}  // namespace
}  // namespace keyturn::testing

int main(int argc, char** argv) {
    const char* role = std::getenv("KEYTURN_PROBE_ROLE");
    if (role != nullptr && std::string(role) == "minimal-client") {
        return keyturn::testing::runMinimalClient();
    }
    // A window that closes while the screen is searched (the menu) is no reason to stop.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    keyturn::testing::ProbeOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        options.withDiagnostics |= option == "--diagnostics";
        options.keyAfterChord |= option == "--key-after-chord";
        options.withoutNote |= option == "--no-note";
    }
    return keyturn::testing::runProbe(options);
}
