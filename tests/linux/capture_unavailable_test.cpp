#include <gtest/gtest.h>
#include <optional>
#include <stdlib.h>
#include <string>

#include "linux/scratch_directory.h"
#include "platform/linux/evdev/evdev_global_monitor.h"
#include "platform/linux/input_sources/xkb/xkb_groups_provider.h"
#include "platform/linux/x11/xinput_event_tap.h"

namespace keyturn::platform {
namespace {

// Unsets an environment variable for the life of the object.
class WithoutEnvironmentVariable {
public:
    explicit WithoutEnvironmentVariable(const char* name) : name_(name) {
        if (const char* value = getenv(name)) {
            saved_ = value;
        }
        unsetenv(name);
    }
    ~WithoutEnvironmentVariable() {
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        }
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(CaptureUnavailableTest, WithoutADisplayThereIsNoTapAndNoInputSource) {
    WithoutEnvironmentVariable noDisplay("DISPLAY");
    x11::XInputEventTapService taps;
    EXPECT_EQ(taps.createTap(0x1C00, [](std::uint32_t, const TapEvent* event) { return event; }),
              nullptr);

    input_sources::xkb::XkbGroupsProvider sources;
    EXPECT_EQ(sources.enabledKeyboardInputSources(), std::nullopt);
    EXPECT_EQ(sources.currentKeyboardInputSource(), std::nullopt);
    EXPECT_EQ(sources.selectInputSource(InputSource{}), -50);
}

TEST(CaptureUnavailableTest, WithoutAReadableKeyboardThereIsNoMonitor) {
    testing::ScratchDirectory input;
    input.write("event0", "not a device");
    for (const std::string& directory : {input.path(), input.path("missing")}) {
        SCOPED_TRACE(directory);
        evdev::EvdevGlobalMonitorService monitors(directory);
        EXPECT_EQ(monitors.addGlobalMonitor(0x1C00, [](const MonitorEvent&) {}), nullptr);
    }
}

}  // namespace
}  // namespace keyturn::platform
