#include "app/startup.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/app_controller.h"
#include "controller_fixture.h"
#include "engine/engine_state.h"
#include "engine/event_capture.h"
#include "support/app_language.h"
#include "support/log.h"
#include "support/settings_store.h"

namespace keyturn::testing {
namespace {

using platform::DefaultsValue;

// Start-up on the fake platform and the Qt toolkit, its event loop stood in for by the watched
// application, which notes what start-up had done by the time the loop was entered.
class StartupTest : public ControllerTest {
protected:
    StartupTest() {
        auto texts = englishTexts();
        texts["log.appStarted"] = "Started: %@";
        platform.files.write(std::string(kResources) + "/en.lproj/Localizable.strings",
                             stringsFile(texts));
        watched.app.onRun = [this] {
            logAtRun = diagnosticLog;
            controllerAtRun = appController.get();
            forwardsWaiting = platform.mainQueue.pending.size();
            tapAtRun = eventTap.get();
        };
    }

    // runApplication lets the controller go when its loop ends; the fixture wants one to
    // close the windows of.
    ~StartupTest() override {
        appController = std::make_unique<AppController>();
        controller = appController.get();
    }

    std::vector<std::string> logAtRun;
    AppController* controllerAtRun = nullptr;
    std::size_t forwardsWaiting = 0;
    platform::EventTapPort* tapAtRun = nullptr;
};

TEST_F(StartupTest, WritesItsLinesInOrderThenServesTheLoopAndEndsWithZero) {
    struct Case {
        const char* name;
        bool tapFails;
        bool monitorFails;
        bool inAppBundle;
        platform::LoginItemStatus loginItem;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"everything works, outside the app bundle",
         false,
         false,
         false,
         platform::LoginItemStatus::notRegistered,
         {"log.inputMonitoringHint", "log.launchAtLoginDefaultRequiresApp",
          "log.globalMonitorStarted", "log.eventTapStarted", "Started: Any Shift + Any Control"}},
        {"no permission to monitor input, login item in place",
         true,
         true,
         true,
         platform::LoginItemStatus::enabled,
         {"log.inputMonitoringHint", "log.globalMonitorFailed", "log.eventTapCreateFailed",
          "Started: Any Shift + Any Control"}},
        {"first start from the app bundle registers the login item",
         true,
         false,
         true,
         platform::LoginItemStatus::notRegistered,
         {"log.inputMonitoringHint", "log.launchAtLoginEnabled", "log.globalMonitorStarted",
          "log.eventTapCreateFailed", "Started: Any Shift + Any Control"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.eventTaps.failCreation = c.tapFails;
        platform.globalMonitors.failInstall = c.monitorFails;
        platform.bundles.main.path =
            c.inAppBundle ? "/opt/OrvaneKeyturn.app" : "/opt/OrvaneKeyturn";
        platform.loginItems.currentStatus = c.loginItem;
        diagnosticLog = {"a line of an earlier run"};
        globalEventMonitor.reset();
        watched.app.runs = 0;

        EXPECT_EQ(runApplication(), 0);

        EXPECT_EQ(watched.app.runs, 1);
        EXPECT_EQ(logAtRun, c.lines);
        EXPECT_TRUE(controllerAtRun);
        EXPECT_EQ(tapAtRun != nullptr, !c.tapFails);
        EXPECT_EQ(forwardsWaiting, 0U)
            << "no window is made before the loop: its lines are kept, not queued for it";
        EXPECT_FALSE(appController) << "released once the loop has ended";
        EXPECT_FALSE(eventTap);
        EXPECT_FALSE(globalEventMonitor);
        platform.mainQueue.pending.clear();
    }
}

TEST_F(StartupTest, LoadsTheStoredSettingsAndStartsFromAQuietEngine) {
    platform.userDefaults.values = {
        {languageSettingsKey, DefaultsValue(std::string("ja"))},
        {shiftSettingsKey, DefaultsValue(std::string("RightShift"))},
        {settingsKey, DefaultsValue(std::string("OptionLeft"))},
        {hotkeysEnabledSettingsKey, DefaultsValue(false)},
        {orderInsensitiveSettingsKey, DefaultsValue(false)},
        {chordAloneOnlySettingsKey, DefaultsValue(true)},
        {sourceIndicatorSettingsKey, DefaultsValue(false)},
    };
    comboActive = true;
    leftShiftDown = true;
    lastDiagnosticState = "stale";

    runApplication();

    EXPECT_EQ(logAtRun.back(), "Started: 右Shift + 左Option") << "the shortcut in the interface "
                                                                 "language";
    EXPECT_EQ(currentLanguage, AppLanguage::ja);
    EXPECT_FALSE(hotkeysEnabled);
    EXPECT_FALSE(orderInsensitiveEnabled);
    EXPECT_TRUE(chordAloneOnlyEnabled);
    EXPECT_FALSE(sourceIndicatorEnabled);
    EXPECT_FALSE(comboActive);
    EXPECT_FALSE(leftShiftDown);
    EXPECT_FALSE(lastDiagnosticState);
    EXPECT_EQ(platform.userDefaults.writes, 0) << "defaults are never written back";
    EXPECT_EQ(platform.inputSources.combinations, std::vector<std::string>{"RightShift+OptionLeft"})
        << "the input sources hear of the loaded combination";
}

TEST_F(StartupTest, NeverStoredTheCombinationCountsPressedAloneOrNotAndTheNoteIsShown) {
    chordAloneOnlyEnabled = true;
    sourceIndicatorEnabled = false;

    runApplication();

    EXPECT_FALSE(chordAloneOnlyEnabled);
    EXPECT_TRUE(sourceIndicatorEnabled);
    EXPECT_TRUE(hotkeysEnabled);
    EXPECT_TRUE(orderInsensitiveEnabled);
}

// The tooltip names the source current at start, then each one the service tells of, whoever
// switched to it; a source the service cannot name leaves the combination alone.
TEST_F(StartupTest, TheToolTipNamesTheCurrentSourceFromTheStartAndFollowsTheService) {
    auto& sources = platform.inputSources;
    sources.addLayout("xkb:us").localizedName = "English (US)";
    sources.addLayout("xkb:de").localizedName = "German";
    sources.currentHandle = 1;
    std::vector<std::string> toolTips;
    watched.app.onRun = [&] {
        auto& button = dynamic_cast<FakeStatusItem&>(*appController->statusItem).fakeButton;
        toolTips.push_back(button.toolTip);
        sources.changeCurrentElsewhere(2);
        toolTips.push_back(button.toolTip);
        sources.changeCurrentElsewhere(99);
        toolTips.push_back(button.toolTip);
    };

    runApplication();

    const std::string combination = "Switch with Any Shift + Any Control";
    EXPECT_EQ(toolTips, (std::vector<std::string>{combination + "\nNow English (US)",
                                                  combination + "\nNow German", combination}));
    EXPECT_FALSE(appController);
    sources.changeCurrentElsewhere(1);
}

}  // namespace
}  // namespace keyturn::testing
