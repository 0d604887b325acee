#pragma once

#include "platform/fake/fake_platform.h"
#include "platform/linux/input_sources/xkb/xkb_groups_provider.h"
#include "platform/linux/loop/qt_main_queue.h"

namespace keyturn::testing {

// The engine's platform for end-to-end runs: the given clock and tap, the given input sources
// (the real XKB groups unless told otherwise) and the Qt main queue; every other interface
// fake (no strings table: log lines are bare keys). Installed while it lives. Needs a Qt
// application.
class CaptureBackend {
public:
    CaptureBackend(platform::Clock& clock, platform::EventTapService& taps);
    CaptureBackend(platform::Clock& clock, platform::EventTapService& taps,
                   platform::InputSourceService& inputSources);

    platform::fake::FakePlatform fakes;
    platform::loop::QtMainQueue mainQueue;
    platform::input_sources::xkb::XkbGroupsProvider xkbGroups;
};

// Starts the engine as the capture processes run it: either Shift plus either Control, press
// mode, no log lines, the tap attached; whether the tap is there.
bool startCaptureEngine();

}  // namespace keyturn::testing
