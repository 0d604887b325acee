#include "engine/event_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/engine_fixture.h"

namespace keyturn::testing {
namespace {

using platform::MonitorEvent;
using platform::TapEvent;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class EventCaptureTest : public EngineTest {
protected:
    EventCaptureTest() {
        installTable("en", {{"log.keyUp", "up %@ %@"},
                            {"log.keyDown", "down %@ %@ %@"},
                            {"error.runLoopSource", "no run-loop source\\n"}});
        resetCapture();
    }
    ~EventCaptureTest() override { resetCapture(); }

    static void resetCapture() {
        eventTap.reset();
        resetEventCapture();
    }

    // Delivers an event through the installed tap or the installed monitor.
    void deliver(bool viaMonitor, std::uint32_t type, std::int64_t keyCode, std::uint64_t flags) {
        if (viaMonitor) {
            platform.globalMonitors.deliver(
                MonitorEvent{type, static_cast<std::uint16_t>(keyCode), flags});
        } else {
            const TapEvent event{keyCode, flags};
            platform.eventTaps.deliver(type, &event);
        }
    }

    void installBothSources() {
        createEventTap();
        setupGlobalEventMonitor();
        takeLines();
    }
};

TEST_F(EventCaptureTest, TapCallbackReturnsTheEventItReceivedWhateverItsType) {
    installBothSources();
    const std::uint32_t types[] = {10, 11, 12, 0xFFFFFFFE, 0xFFFFFFFF, 0, 9, 13, 0x7FFFFFFF};
    for (std::uint32_t type : types) {
        SCOPED_TRACE(type);
        const TapEvent event{kLeftShift, SH};
        EXPECT_EQ(eventTapCallback(type, &event), &event);
        EXPECT_EQ(eventTapCallback(type, nullptr), nullptr);
    }
}

TEST_F(EventCaptureTest, DisabledNoticeEnablesTheTapAgain) {
    for (std::uint32_t notice : {0xFFFFFFFEu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(notice);
        installBothSources();
        platform.eventTaps.enableCalls.clear();
        TapEvent event;
        platform.eventTaps.deliver(notice, &event);
        EXPECT_THAT(platform.eventTaps.enableCalls, ElementsAre(true));
        EXPECT_THAT(takeLines(), ElementsAre("log.eventTapReenabled"));
    }
}

// The tap hands its flags word on whole; the monitor keeps the four family bits only.
TEST_F(EventCaptureTest, FlagsWordReachesTheDetectorAsEachSourceDefinesIt) {
    struct Case {
        const char* name;
        bool viaMonitor;
        std::uint64_t delivered;
        std::uint64_t seen;
    };
    const Case cases[] = {
        {"monitor: Caps Lock and left Shift", true, CAPS | SH | platform::kFlagLeftShift, SH},
        {"monitor: every family and more", true, 0xFFFFFFFFull, SH | CT | OP | CM},
        {"monitor: nothing", true, CAPS, 0},
        {"tap: device bits kept", false, CAPS | SH | platform::kFlagLeftShift,
         CAPS | SH | platform::kFlagLeftShift},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetEngineState();
        installBothSources();
        deliver(c.viaMonitor, platform::kEventTypeFlagsChanged, kLeftShift, c.delivered);
        EXPECT_EQ(lastFlagsRawValue, c.seen);
        EXPECT_EQ(lastFlagsKeyCode, kLeftShift);
    }
}

TEST_F(EventCaptureTest, KeyEventsAreLoggedWithTheirSource) {
    struct Case {
        bool viaMonitor;
        std::uint32_t type;
        std::int64_t keyCode;
        std::uint64_t flags;
        const char* line;
    };
    const Case cases[] = {
        {false, 11, 126, SH | platform::kFlagLeftShift, "up 126 EventTap"},
        {true, 11, 126, SH, "up 126 GlobalMonitor"},
        {false, 10, 7, SH | platform::kFlagLeftShift, "down 7 131074 EventTap"},
        {true, 10, 7, CAPS | SH, "down 7 131072 GlobalMonitor"},
    };
    installBothSources();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        deliver(c.viaMonitor, c.type, c.keyCode, c.flags);
        EXPECT_THAT(takeLines(), ElementsAre(c.line));
    }
}

// Every button's press, from either source, reaches the detector: with a combination held and
// only one pressed alone counting, it cancels it.
TEST_F(EventCaptureTest, MouseButtonPressesCancelAHeldCombination) {
    for (const bool viaMonitor : {false, true}) {
        for (const std::uint32_t type :
             {platform::kEventTypeLeftMouseDown, platform::kEventTypeRightMouseDown,
              platform::kEventTypeOtherMouseDown}) {
            SCOPED_TRACE(std::to_string(type) + (viaMonitor ? " monitor" : " tap"));
            resetEngineState();
            orderInsensitiveEnabled = false;
            chordAloneOnlyEnabled = true;
            installBothSources();
            deliver(viaMonitor, platform::kEventTypeFlagsChanged, kLeftShift, SH);
            deliver(viaMonitor, platform::kEventTypeFlagsChanged, kLeftControl, SH | CT);
            ASSERT_TRUE(comboActive);
            deliver(viaMonitor, type, 0, SH | CT);
            EXPECT_FALSE(comboActive);
            EXPECT_TRUE(comboInterruptedByKey);
        }
    }
}

// Key-up lines would record everything typed on standard output.
TEST_F(EventCaptureTest, KeyUpLineGoesToTheWindowButIsNeverPrinted) {
    installBothSources();
    view.appended.clear();
    platform.process.standardOutput.clear();
    deliver(false, platform::kEventTypeKeyUp, 0, 0);
    EXPECT_THAT(takeLines(), ElementsAre("up 0 EventTap"));
    EXPECT_THAT(view.appended, ElementsAre("up 0 EventTap"));
    EXPECT_THAT(platform.process.standardOutput, IsEmpty());
}

TEST_F(EventCaptureTest, MonitorIgnoresOtherEventTypes) {
    installBothSources();
    for (std::uint32_t type : {0u, 9u, 13u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(type);
        deliver(true, type, kLeftShift, SH);
        EXPECT_THAT(takeLines(), IsEmpty());
        EXPECT_EQ(lastFlagsRawValue, std::nullopt);
    }
}

TEST_F(EventCaptureTest, GlobalMonitorIsInstalledOnce) {
    setupGlobalEventMonitor();
    EXPECT_THAT(takeLines(), ElementsAre("log.globalMonitorStarted"));
    EXPECT_EQ(platform.globalMonitors.requestedMask, 0x2001C0Au);

    setupGlobalEventMonitor();
    EXPECT_THAT(takeLines(), IsEmpty());
    EXPECT_EQ(platform.globalMonitors.installs, 1);
}

TEST_F(EventCaptureTest, GlobalMonitorThatCannotBeInstalledIsReported) {
    platform.globalMonitors.failInstall = true;
    setupGlobalEventMonitor();
    EXPECT_THAT(takeLines(), ElementsAre("log.globalMonitorFailed"));
    EXPECT_EQ(globalEventMonitor, nullptr);
}

TEST_F(EventCaptureTest, EnsureEventTapAttachesAndEnablesTheTapOrReportsWhyNot) {
    struct Case {
        const char* name;
        bool failCreation;
        bool failRunLoopSource;
        std::vector<std::string> lines;
        int sourcesAdded;
        std::vector<bool> enableCalls;
        std::string standardError;
        std::optional<int> exitStatus;
    };
    const Case cases[] = {
        {"attached", false, false, {"log.eventTapStarted"}, 1, {true}, "", std::nullopt},
        {"no tap", true, false, {"log.eventTapCreateFailed"}, 0, {}, "", std::nullopt},
        {"no run-loop source", false, true, {}, 0, {}, "no run-loop source\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.eventTaps = {};
        platform.eventTaps.failCreation = c.failCreation;
        platform.eventTaps.failRunLoopSource = c.failRunLoopSource;
        platform.process.standardError.clear();
        platform.process.exitStatus.reset();
        resetCapture();

        createEventTap();
        EXPECT_EQ(platform.eventTaps.requestedMask, 0x2001C0Au);
        ensureEventTap();
        EXPECT_EQ(takeLines(), c.lines);
        EXPECT_EQ(platform.eventTaps.sourcesAdded, c.sourcesAdded);
        EXPECT_EQ(platform.eventTaps.enableCalls, c.enableCalls);
        EXPECT_EQ(eventTapRunLoopSource != nullptr, c.sourcesAdded == 1);
        EXPECT_EQ(platform.process.standardError, c.standardError);
        EXPECT_EQ(platform.process.exitStatus, c.exitStatus);
    }
}

}  // namespace
}  // namespace keyturn::testing
