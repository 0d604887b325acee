#include "capture_backend.h"

#include "engine/engine_state.h"
#include "engine/event_capture.h"
#include "support/log.h"

namespace keyturn::testing {

CaptureBackend::CaptureBackend(platform::Clock& clock, platform::EventTapService& taps)
    : CaptureBackend(clock, taps, xkbGroups) {}

CaptureBackend::CaptureBackend(platform::Clock& clock, platform::EventTapService& taps,
                               platform::InputSourceService& inputSources) {
    platform::Backend backend = platform::backend();
    backend.clock = &clock;
    backend.mainQueue = &mainQueue;
    backend.inputSources = &inputSources;
    backend.eventTaps = &taps;
    platform::installBackend(backend);
}

bool startCaptureEngine() {
    selectedShiftOption = ShiftOption::any;
    selectedKey2Option = Key2Option::controlAny;
    orderInsensitiveEnabled = true;
    hotkeysEnabled = true;
    debugLogging = false;
    resetEngineState();
    resetEventCapture();
    createEventTap();
    ensureEventTap();
    return eventTap != nullptr;
}

}  // namespace keyturn::testing
