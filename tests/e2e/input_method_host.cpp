// The engine on the real tap and the input-source chain of the session (KEYTURN_INPUT_SOURCES
// forces one), in a Qt event loop and nothing else: the process the input-method probe
// measures. Prints "ready" once the tap is attached and a provider chosen, then for every
// selection "selected <status> <steady clock in ns>" when its read-back's outcome is back on
// the main thread. Runs until it is killed. Either Shift plus either Control, press mode.

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "capture_backend.h"
#include "platform/linux/input_sources/provider_chain.h"
#include "platform/linux/input_sources/session_candidates.h"
#include "platform/linux/loop/steady_clock.h"
#include "platform/linux/x11/xinput_event_tap.h"

namespace {

using namespace keyturn::platform;

// The chain, telling when the outcome of each selection is back on the main thread.
class TimedSelections : public input_sources::ProviderChain {
public:
    TimedSelections()
        : ProviderChain(input_sources::sessionCandidates(KEYTURN_RESOURCES_DIR),
                        input_sources::forcedProviderFromEnvironment()) {}

    void switchInputSource(InputSourceChooser choose,
                           std::function<void(const SwitchOutcome&)> done) override {
        ProviderChain::switchInputSource(
            std::move(choose), [done = std::move(done)](const SwitchOutcome& outcome) {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("selected %d %lld\n", outcome.status,
                            static_cast<long long>(std::chrono::nanoseconds(now).count()));
                std::fflush(stdout);
                done(outcome);
            });
    }
};

}  // namespace

int main(int argc, char** argv) {
    using namespace keyturn;
    QCoreApplication application(argc, argv);
    loop::SteadyClock clock;
    x11::XInputEventTapService taps;
    TimedSelections inputSources;
    testing::CaptureBackend backend(clock, taps, inputSources);
    if (!testing::startCaptureEngine()) {
        std::cerr << "input_method_host: no tap\n";
        return 1;
    }
    // The chain chooses on its own thread; the first chord should not wait for that.
    while (inputSources.chosenName().empty()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    std::cout << "ready " << inputSources.chosenName() << std::endl;
    return application.exec();
}
