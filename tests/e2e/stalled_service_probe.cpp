// Whether a stopped input-method service holds the application: with ibus-daemon, then fcitx5,
// stopped (SIGSTOP) in a private session,
//  - start-up: the time from starting the application to its "started" line, with the service
//    found as the session offers it and with the service forced (KEYTURN_INPUT_SOURCES);
//  - the loop answering: the application chose the service while it ran, then the service is
//    stopped; each chord asks it for a switch, and Left Option goes down right after; the time
//    from that press to the application's state line for it.
// Run it in a private session:
//
//   tests/e2e/run_in_private_session.sh build/tests/e2e/stalled_service_probe
//
// A probe, not a test: it prints figures and asserts nothing. A start with no "started" line
// within 10 s, or a key with no state line, is counted as "without a switch".

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app_process.h"
#include "english_lines.h"
#include "framework_daemons.h"
#include "key_after_chord.h"

namespace {

using namespace keyturn::testing;
using namespace std::chrono_literals;

constexpr auto kLimit = 10000ms;
constexpr int kStarts = 5;
constexpr int kKeys = 50;

EnvironmentChanges appEnvironment(const std::optional<std::string>& forced) {
    return {{"LANG", "en_US.UTF-8"}, {"KEYTURN_INPUT_SOURCES", forced}};
}

// Times kStarts starts of the application with the daemon stopped, from its start to its
// "started" line. Each time the daemon goes on before the application is ended, so that its
// end waits for nothing the daemon owes.
template <typename Daemon>
Samples timeStarts(Daemon& daemon, const std::optional<std::string>& forced) {
    Samples samples;
    for (int i = 0; i < kStarts; ++i) {
        daemon.pause();
        ChildProcess app(kApp, appEnvironment(forced));
        const auto started = lineContaining(app, 0, englishStartedLine(), kLimit);
        if (started) {
            samples.microseconds.push_back(
                std::chrono::duration<double, std::micro>(*started - app.startedAt()).count());
        } else {
            ++samples.missed;
        }
        daemon.resume();
    }
    return samples;
}

// How the switches asked for since the first `from` lines ended, as far as they have.
void printOutcomes(const ChildProcess& app, std::size_t from) {
    const std::pair<const char*, std::string> kinds[] = {
        {"failed", english("log.inputSourceSwitchFailed", {""})},
        {"unavailable", english("log.inputSourcesUnavailable")},
        {"switched", english("log.inputSourceSwitched", {""})}};
    std::printf("  switches while stopped:");
    for (const auto& [kind, prefix] : kinds) {
        const auto count = std::count_if(
            app.lines().begin() + static_cast<std::ptrdiff_t>(from), app.lines().end(),
            [&](const ChildProcess::Line& line) { return line.text.starts_with(prefix); });
        std::printf(" %s %td", kind, count);
    }
    std::printf("\n");
}

// The application chooses the running daemon; then the daemon stops and the keys are timed.
template <typename Daemon>
bool timeKeysWhileStopped(Daemon& daemon, const char* description) {
    ChildProcess app(kApp, appEnvironment(std::nullopt));
    const std::string chosen = english("log.inputSourcesChosen", {description, ""});
    if (!app.waitForLine(chosen.substr(0, chosen.size() - 1), kLimit)) {
        std::cerr << "stalled_service_probe: the application did not choose " << description << "\n"
                  << app.errorOutput();
        return false;
    }
    daemon.pause();
    const std::size_t from = app.lines().size();
    const std::string display = std::getenv("DISPLAY");
    report("  key after chord", timeKeysAfterChords(app, display, kKeys));
    daemon.resume();
    printOutcomes(app, from);
    return true;
}

template <typename Daemon>
bool measure(const char* name, const char* description, Daemon& daemon,
             const std::function<bool()>& prepare) {
    if (!daemon.start() || !prepare()) {
        std::cerr << "stalled_service_probe: " << name << " did not start\n";
        return false;
    }
    std::printf("%s stopped (SIGSTOP):\n", name);
    report("  start-up, as found", timeStarts(daemon, std::nullopt));
    report("  start-up, forced", timeStarts(daemon, name));
    const bool timed = timeKeysWhileStopped(daemon, description);
    daemon.stop();
    return timed;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    IbusDaemon ibus({"xkb:us::eng", "xkb:de::deu", "xkb:fr::fra"});
    Fcitx5Daemon fcitx5({"keyboard-us", "hangul", "keyboard-de"});
    std::printf("keys: Left Option pressed %lld ms after each chord's Control\n",
                static_cast<long long>(kKeyAfterChord.count()));
    const bool measured = measure("ibus", "IBus engines", ibus, [] { return true; }) &&
                          measure("fcitx5", "fcitx5 input methods", fcitx5,
                                  [&] { return fcitx5.focusNewInputContext(); });
    return measured ? 0 : 1;
}
