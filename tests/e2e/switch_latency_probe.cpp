// Times the switch path end to end, side by side with the X server's own layout toggle, and
// the CPU time the capture process uses while no key is pressed. Run under an X server with
// several layouts (run_with_xvfb.sh does that):
//
//   tests/e2e/run_with_xvfb.sh build/tests/e2e/switch_latency_probe
//
// Each sample: Shift_L is pressed, then the time from the XTest press of Control_L to the
// XKB state notification of the group change. Ours: the capture host (our tap, engine and
// XKB switching) does the switch. The server's: grp:ctrl_shift_toggle, with no client at all.
// The two take turns in blocks, so that both meet the same load of a shared machine.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "switch_probe.h"
#include "test_x_client.h"

extern char** environ;

namespace {

using namespace keyturn::testing;

constexpr int kBlocks = 10;
constexpr auto kIdleTime = std::chrono::seconds(10);
// The engine takes one switch request per 0.2 s; samples of ours are spaced beyond that.
constexpr auto kDebounceGap = std::chrono::milliseconds(220);

// User plus system CPU time of a process, in clock ticks.
long cpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long userTicks = 0;
    long systemTicks = 0;
    // Fields 3 to 13 come before utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i) {
        fields >> field;
    }
    fields >> userTicks >> systemTicks;
    return userTicks + systemTicks;
}

// Starts the capture host and waits for its "ready" line.
pid_t startHost(const char* path) {
    int out[2];
    if (pipe(out) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    char* argv[] = {const_cast<char*>(path), nullptr};
    const int failed = posix_spawn(&pid, path, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char line[16] = {};
    const bool ready = failed == 0 && read(out[0], line, sizeof line - 1) > 0 &&
                       std::string(line).starts_with("ready");
    close(out[0]);
    return ready ? pid : -1;
}

void stopHost(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Replaces the keymap's options by the one given (none for the empty text).
bool setKeyboardOption(const std::string& option) {
    const std::string command =
        "setxkbmap -option ''" + (option.empty() ? "" : " -option " + option);
    return std::system(command.c_str()) == 0;
}

}  // namespace

int main() {
    keyturn::testing::TestXClient client;
    if (!client.connected()) {
        std::cerr << "switch_latency_probe: cannot open the X display\n";
        return 1;
    }
    client.watchGroupChanges();

    Samples ours;
    Samples server;
    long idleTicks = -1;
    for (int block = 0; block < kBlocks; ++block) {
        const pid_t host = startHost(KEYTURN_CAPTURE_HOST);
        if (host < 0) {
            std::cerr << "switch_latency_probe: the capture host did not start\n";
            return 1;
        }
        if (idleTicks < 0) {
            const long before = cpuTicks(host);
            std::this_thread::sleep_for(kIdleTime);
            idleTicks = cpuTicks(host) - before;
        }
        measureBlock(
            client, kDebounceGap, [&] { return groupChanged(client); }, ours);
        stopHost(host);

        if (!setKeyboardOption("grp:ctrl_shift_toggle")) {
            std::cerr << "switch_latency_probe: setxkbmap failed\n";
            return 1;
        }
        measureBlock(
            client, std::chrono::milliseconds(1), [&] { return groupChanged(client); }, server);
        setKeyboardOption("");
    }

    std::printf("capture process CPU time over %lld idle seconds: %.0f ms (%ld ticks)\n",
                static_cast<long long>(kIdleTime.count()),
                1000.0 * static_cast<double>(idleTicks) / static_cast<double>(sysconf(_SC_CLK_TCK)),
                idleTicks);
    report("ours", ours);
    report("server toggle", server);
    const double serverMedian = percentile(server.microseconds, 0.5);
    if (serverMedian > 0) {
        std::printf("median ratio (ours / server toggle): %.2f\n",
                    percentile(ours.microseconds, 0.5) / serverMedian);
    }
    return 0;
}
