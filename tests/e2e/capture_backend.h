#pragma once

#include "platform/fake/fake_platform.h"
#include "platform/linux/input_sources/xkb/xkb_groups_provider.h"
#include "platform/linux/loop/qt_main_queue.h"

namespace keyturn::testing {

// The engine's platform for end-to-end runs: the given clock and tap, the real XKB groups and
// the Qt main queue; every other interface fake (no strings table: log lines are bare keys).
// Installed while it lives. Needs a Qt application.
class CaptureBackend {
public:
    CaptureBackend(platform::Clock& clock, platform::EventTapService& taps);

    platform::fake::FakePlatform fakes;
    platform::loop::QtMainQueue mainQueue;
    platform::input_sources::xkb::XkbGroupsProvider inputSources;
};

}  // namespace keyturn::testing
