// The engine on the real tap, the real XKB groups and the steady clock, in a Qt event loop
// and nothing else: the capture process the latency probe measures. Prints "ready" once the
// tap is attached; runs until it is killed. Either Shift plus either Control, press mode.

#include <QCoreApplication>
#include <iostream>

#include "capture_backend.h"
#include "platform/linux/loop/steady_clock.h"
#include "platform/linux/x11/xinput_event_tap.h"

int main(int argc, char** argv) {
    using namespace keyturn;
    QCoreApplication application(argc, argv);
    platform::loop::SteadyClock clock;
    platform::x11::XInputEventTapService taps;
    testing::CaptureBackend backend(clock, taps);
    if (!testing::startCaptureEngine()) {
        std::cerr << "capture_host: no tap\n";
        return 1;
    }
    std::cout << "ready" << std::endl;
    return application.exec();
}
