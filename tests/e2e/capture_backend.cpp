#include "capture_backend.h"

namespace keyturn::testing {

CaptureBackend::CaptureBackend(platform::Clock& clock, platform::EventTapService& taps) {
    platform::Backend backend = platform::backend();
    backend.clock = &clock;
    backend.mainQueue = &mainQueue;
    backend.inputSources = &inputSources;
    backend.eventTaps = &taps;
    platform::installBackend(backend);
}

}  // namespace keyturn::testing
