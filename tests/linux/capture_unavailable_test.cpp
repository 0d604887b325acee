#include <gtest/gtest.h>
#include <optional>
#include <stdlib.h>
#include <string>
#include <vector>

#include "linux/scratch_directory.h"
#include "platform/api/notices.h"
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

class RecordingSink : public NoticeSink {
public:
    void notice(const Notice& notice) override { notices.push_back(notice); }
    std::vector<Notice> notices;
};

// With no keyboard yet the monitor still starts when it can learn of keyboards plugged in
// later (udev), and says it waits for one; without that there is no monitor.
TEST(CaptureUnavailableTest, WithoutAKeyboardTheMonitorWaitsForOneIfItCanLearnOfIt) {
    testing::ScratchDirectory input;
    input.write("event0", "not a device");
    for (const std::string& directory : {input.path(), input.path("missing")}) {
        SCOPED_TRACE(directory);
        RecordingSink sink;
        installNoticeSink(&sink);
        evdev::EvdevGlobalMonitorService monitors(nullptr, directory);
        const bool installed =
            monitors.addGlobalMonitor(0x1C00, [](const MonitorEvent&) {}) != nullptr;
        installNoticeSink(nullptr);
        if (installed) {
            ASSERT_EQ(sink.notices.size(), 1U);
            EXPECT_EQ(sink.notices[0].key, "log.globalMonitorWaitingForKeyboard");
            EXPECT_EQ(sink.notices[0].arguments, std::vector<std::string>{directory});
        } else {
            EXPECT_TRUE(sink.notices.empty());
        }
    }
}

}  // namespace
}  // namespace keyturn::platform
