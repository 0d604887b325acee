// The engine on the real tap, the real XKB groups and the steady clock, in a Qt event loop
// and nothing else: the capture process the latency probe measures. Prints "ready" once the
// tap is attached; runs until it is killed. Either Shift plus either Control, press mode.

#include <QCoreApplication>
#include <iostream>

#include "capture_backend.h"
#include "engine/engine_state.h"
#include "engine/event_capture.h"
#include "platform/linux/loop/steady_clock.h"
#include "platform/linux/x11/xinput_event_tap.h"
#include "support/log.h"

int main(int argc, char** argv) {
    using namespace keyturn;
    QCoreApplication application(argc, argv);
    platform::loop::SteadyClock clock;
    platform::x11::XInputEventTapService taps;
    testing::CaptureBackend backend(clock, taps);

    selectedShiftOption = ShiftOption::any;
    selectedKey2Option = Key2Option::controlAny;
    orderInsensitiveEnabled = true;
    hotkeysEnabled = true;
    debugLogging = false;
    resetEngineState();
    resetEventCapture();
    createEventTap();
    ensureEventTap();
    if (!eventTap) {
        std::cerr << "capture_host: no tap\n";
        return 1;
    }
    std::cout << "ready" << std::endl;
    return application.exec();
}
