// Times a switch through fcitx5 and through IBus from the key event to the read-back of the
// new input method, side by side with the X server's own layout toggle; and the same for the
// XKB groups, whose read-back waits for the lock's notification and a short while longer. Starts
// the daemons itself, so it runs in a private session:
//
//   tests/e2e/run_in_private_session.sh build/tests/e2e/input_method_latency_probe
//
// Each sample: Shift_L is pressed, then the time from the XTest press of Control_L to the
// moment the input-method host (our tap, engine and the framework's provider) has read the new
// input method back; both ends on the machine's monotonic clock. The server's toggle
// (grp:ctrl_shift_toggle, no client at all) is timed to its group notification. Framework and
// toggle take turns in blocks, so that both meet the same load of a shared machine.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app_process.h"
#include "framework_daemons.h"
#include "host_selections.h"
#include "switch_probe.h"

namespace {

using namespace keyturn::testing;
using namespace std::chrono_literals;

constexpr int kBlocks = 5;
// The engine takes one switch request per 0.2 s; samples are spaced beyond that.
constexpr auto kDebounceGap = 220ms;

bool setKeymap(const std::string& options) {
    return std::system(("setxkbmap -layout us,de,fr -option ''" + options).c_str()) == 0;
}

// The XKB groups need no daemon: their figure is what checking a lock costs.
struct NoDaemon {
    bool start() { return true; }
    void stop() {}
};

// Blocks of the framework's switch and the server's toggle in turn.
template <typename Daemon>
int measure(const char* name, Daemon& daemon, const std::function<bool()>& prepare) {
    if (!daemon.start() || !prepare()) {
        std::cerr << "input_method_latency_probe: " << name << " did not start\n";
        return 1;
    }
    TestXClient client;
    client.watchGroupChanges();
    Samples framework;
    Samples server;
    for (int block = 0; block < kBlocks; ++block) {
        setKeymap("");
        {
            ChildProcess host(KEYTURN_INPUT_METHOD_HOST, {{"KEYTURN_INPUT_SOURCES", name}});
            if (!host.waitForLine("ready", 10000ms)) {
                std::cerr << "input_method_latency_probe: the host did not start\n";
                return 1;
            }
            std::size_t read = host.lines().size();
            measureBlock(
                client, kDebounceGap, [&] { return nextSelection(host, read); }, framework);
        }
        setKeymap(" -option grp:ctrl_shift_toggle");
        client.lockGroup(0);
        measureBlock(
            client, 1ms, [&] { return groupChanged(client); }, server);
    }
    setKeymap("");
    daemon.stop();
    report(name, framework);
    report("server toggle", server);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    Fcitx5Daemon fcitx5({"keyboard-us", "hangul", "keyboard-de"});
    IbusDaemon ibus({"xkb:us::eng", "xkb:de::deu", "xkb:fr::fra"});
    NoDaemon none;
    return measure("fcitx5", fcitx5, [&] { return fcitx5.focusNewInputContext(); }) ||
           measure("ibus", ibus, [] { return true; }) || measure("xkb", none, [] { return true; });
}
