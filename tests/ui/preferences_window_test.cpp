#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "app/app_controller.h"
#include "engine/engine_state.h"
#include "support/app_language.h"
#include "support/log.h"
#include "support/settings_store.h"
#include "ui_test_fixture.h"

namespace keyturn::testing {
namespace {

using platform::DefaultsValue;
using PopUpProperty = std::shared_ptr<ui::PopUpButton> AppController::*;
using CheckboxProperty = std::shared_ptr<ui::Checkbox> AppController::*;

class PreferencesWindowTest : public UiTest {
protected:
    void openPreferences() {
        controller->openPreferences();
        ASSERT_TRUE(controller->preferencesWindow);
    }

    // The stored value of a setting, or none.
    std::optional<DefaultsValue> stored(const std::string& key) {
        return platform.userDefaults.objectForKey(key);
    }

    void runFromAppBundle() { platform.bundles.main.path = "/opt/OrvaneKeyturn.app"; }
};

struct PopUpCase {
    const char* name;
    PopUpProperty popUp;
    int indexInForce;
};

class ChoiceAlreadyInForce : public PreferencesWindowTest,
                             public ::testing::WithParamInterface<PopUpCase> {};

TEST_P(ChoiceAlreadyInForce, SavesLogsAndRebuildsNothing) {
    openPreferences();
    const auto window = controller->preferencesWindow;
    const auto toolTip = statusToolTip();
    const auto logged = diagnosticLog.size();
    comboActive = true;

    pickWithMouse(*(controller->*GetParam().popUp), GetParam().indexInForce);

    EXPECT_EQ(platform.userDefaults.writes, 0);
    EXPECT_EQ(diagnosticLog.size(), logged);
    EXPECT_TRUE(platform.inputSources.combinations.empty());
    EXPECT_TRUE(comboActive);
    EXPECT_EQ(statusToolTip(), toolTip);
    EXPECT_EQ(controller->preferencesWindow, window);
    EXPECT_EQ(selectedIndex(*(controller->*GetParam().popUp)), GetParam().indexInForce);
}

INSTANTIATE_TEST_SUITE_P(
    Preferences, ChoiceAlreadyInForce,
    ::testing::Values(PopUpCase{"language", &AppController::languagePopupButton, 2},
                      PopUpCase{"firstKey", &AppController::shiftPopupButton, 0},
                      PopUpCase{"secondKey", &AppController::key2PopupButton, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct KeyChoiceCase {
    const char* name;
    PopUpProperty popUp;
    int index;
    const std::string& settingsKey;
    const char* storedValue;
    const char* toolTip;
    const char* toldCombination;
};

class KeyChoiceChanged : public PreferencesWindowTest,
                         public ::testing::WithParamInterface<KeyChoiceCase> {};

TEST_P(KeyChoiceChanged, SavesLogsOneStateLineAbandonsTheComboAndRetitlesTheStatusItem) {
    openPreferences();
    comboActive = true;
    lastDiagnosticState = "anything";

    pickWithKeyboard(*(controller->*GetParam().popUp), GetParam().index);

    EXPECT_EQ(stored(GetParam().settingsKey), DefaultsValue(std::string(GetParam().storedValue)));
    EXPECT_EQ(countOfLinesStartingWith("State: "), 1u);
    EXPECT_FALSE(comboActive);
    EXPECT_EQ(statusToolTip(), GetParam().toolTip);
    EXPECT_EQ(selectedIndex(*(controller->*GetParam().popUp)), GetParam().index);
    EXPECT_EQ(platform.inputSources.combinations,
              std::vector<std::string>{GetParam().toldCombination});
}

INSTANTIATE_TEST_SUITE_P(
    Preferences, KeyChoiceChanged,
    ::testing::Values(KeyChoiceCase{"rightShift", &AppController::shiftPopupButton, 2,
                                    shiftSettingsKey, "RightShift",
                                    "Switch with Right Shift + Any Control",
                                    "RightShift+ControlAny"},
                      KeyChoiceCase{"leftOption", &AppController::key2PopupButton, 7, settingsKey,
                                    "OptionLeft", "Switch with Any Shift + Left Option",
                                    "AnyShift+OptionLeft"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each option by the mouse and by the keyboard in turn, each from the option before it.
TEST_F(PreferencesWindowTest, EveryKeyOptionIsChosenByMouseOrKeyboardAndStored) {
    using Pick = void (*)(const ui::PopUpButton&, int);
    openPreferences();
    const Pick picks[] = {&pickWithKeyboard, &pickWithMouse};
    int turn = 0;
    for (std::size_t i = ShiftOption::allCases().size(); i-- > 0;) {
        SCOPED_TRACE(ShiftOption::allCases()[i].rawValue());
        picks[turn++ % 2](*controller->shiftPopupButton, static_cast<int>(i));
        EXPECT_EQ(stored(shiftSettingsKey), DefaultsValue(ShiftOption::allCases()[i].rawValue()));
    }
    for (std::size_t i = Key2Option::allCases().size(); i-- > 0;) {
        SCOPED_TRACE(Key2Option::allCases()[i].rawValue());
        picks[turn++ % 2](*controller->key2PopupButton, static_cast<int>(i));
        EXPECT_EQ(stored(settingsKey), DefaultsValue(Key2Option::allCases()[i].rawValue()));
        EXPECT_EQ(statusToolTip(),
                  "Switch with Any Shift + " + selectedTitle(*controller->key2PopupButton));
    }
}

TEST_F(PreferencesWindowTest, TheCloseButtonClosesTheWindow) {
    openPreferences();
    QTest::mouseClick(buttonTitled(*controller->preferencesWindow, "Close"), Qt::LeftButton);
    EXPECT_FALSE(controller->preferencesWindow->isVisible());
}

struct DetectionSwitchCase {
    const char* name;
    CheckboxProperty checkbox;
    const std::string& settingsKey;
    bool& global;
};

class DetectionSwitchClicked : public PreferencesWindowTest,
                               public ::testing::WithParamInterface<DetectionSwitchCase> {};

TEST_P(DetectionSwitchClicked, EachClickWritesTheSettingAndOneStateLine) {
    openPreferences();
    auto& checkbox = *(controller->*GetParam().checkbox);

    for (const bool expected : {false, true}) {
        SCOPED_TRACE(expected);
        comboActive = true;
        const auto before = countOfLinesStartingWith("State: ");
        const auto synchronizations = platform.userDefaults.synchronizations;

        click(checkbox);

        EXPECT_EQ(GetParam().global, expected);
        EXPECT_EQ(stored(GetParam().settingsKey), DefaultsValue(expected));
        EXPECT_GT(platform.userDefaults.synchronizations, synchronizations);
        EXPECT_EQ(countOfLinesStartingWith("State: "), before + 1);
        EXPECT_FALSE(comboActive);
        EXPECT_EQ(checkbox.state(), expected ? ui::ControlState::on : ui::ControlState::off);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Preferences, DetectionSwitchClicked,
    ::testing::Values(DetectionSwitchCase{"hotkeys", &AppController::hotkeysEnabledCheckbox,
                                          hotkeysEnabledSettingsKey, hotkeysEnabled},
                      DetectionSwitchCase{"order", &AppController::orderInsensitiveCheckbox,
                                          orderInsensitiveSettingsKey, orderInsensitiveEnabled}),
    [](const auto& info) { return std::string(info.param.name); });

// Press mode switches before another key can come: the choice is offered in release mode only.
TEST_F(PreferencesWindowTest, TheAloneCheckboxIsUsableOnlyInReleaseModeWithHotkeysOn) {
    openPreferences();
    auto& alone = *controller->chordAloneOnlyCheckbox;
    EXPECT_FALSE(isEnabled(alone)) << "press mode";

    click(*controller->orderInsensitiveCheckbox);
    ASSERT_FALSE(orderInsensitiveEnabled);
    EXPECT_TRUE(isEnabled(alone)) << "release mode";

    click(*controller->hotkeysEnabledCheckbox);
    EXPECT_FALSE(isEnabled(alone)) << "hotkeys off";
    click(*controller->hotkeysEnabledCheckbox);
    EXPECT_TRUE(isEnabled(alone)) << "hotkeys on again";

    click(*controller->orderInsensitiveCheckbox);
    EXPECT_FALSE(isEnabled(alone)) << "press mode again";
}

TEST_F(PreferencesWindowTest, EachAloneClickWritesTheSettingAndOneStateLine) {
    orderInsensitiveEnabled = false;
    openPreferences();
    auto& alone = *controller->chordAloneOnlyCheckbox;
    EXPECT_EQ(alone.state(), ui::ControlState::off);

    for (const bool expected : {true, false}) {
        SCOPED_TRACE(expected);
        comboActive = true;
        const auto before = countOfLinesStartingWith("State: ");

        click(alone);

        EXPECT_EQ(chordAloneOnlyEnabled, expected);
        EXPECT_EQ(stored(chordAloneOnlySettingsKey), DefaultsValue(expected));
        EXPECT_EQ(countOfLinesStartingWith("State: "), before + 1);
        EXPECT_FALSE(comboActive);
        EXPECT_EQ(alone.state(), expected ? ui::ControlState::on : ui::ControlState::off);
    }
}

TEST_F(PreferencesWindowTest, EachIndicatorClickWritesTheSettingAndLeavesTheCombinationAlone) {
    openPreferences();
    auto& indicator = *controller->sourceIndicatorCheckbox;
    EXPECT_EQ(indicator.state(), ui::ControlState::on);

    for (const bool expected : {false, true}) {
        SCOPED_TRACE(expected);
        comboActive = true;
        const auto lines = diagnosticLog.size();

        click(indicator);

        EXPECT_EQ(sourceIndicatorEnabled, expected);
        EXPECT_EQ(stored(sourceIndicatorSettingsKey), DefaultsValue(expected));
        EXPECT_EQ(diagnosticLog.size(), lines);
        EXPECT_TRUE(comboActive);
    }
}

TEST_F(PreferencesWindowTest, LaunchAtLoginClickWritesTheSettingAndTheLoginItemButNoStateLine) {
    runFromAppBundle();
    openPreferences();
    auto& checkbox = *controller->launchAtLoginCheckbox;
    const auto logged = countOfLinesStartingWith("State: ");

    click(checkbox);

    EXPECT_EQ(stored(launchAtLoginSettingsKey), DefaultsValue(false));
    EXPECT_EQ(checkbox.state(), ui::ControlState::off);
    EXPECT_EQ(countOfLinesStartingWith("State: "), logged);
    click(checkbox);
    EXPECT_EQ(stored(launchAtLoginSettingsKey), DefaultsValue(true));
    EXPECT_EQ(platform.loginItems.currentStatus, platform::LoginItemStatus::enabled);
}

struct HotkeysOffCase {
    const char* name;
    std::function<void(AppController&)> turnOff;
};

class HotkeysOff : public PreferencesWindowTest,
                   public ::testing::WithParamInterface<HotkeysOffCase> {};

TEST_P(HotkeysOff, DisablesTheKeyPopUpsAndTheOrderCheckboxOnly) {
    runFromAppBundle();
    GetParam().turnOff(*controller);
    ASSERT_FALSE(hotkeysEnabled);

    EXPECT_FALSE(isEnabled(*controller->shiftPopupButton));
    EXPECT_FALSE(isEnabled(*controller->key2PopupButton));
    EXPECT_FALSE(isEnabled(*controller->orderInsensitiveCheckbox));
    EXPECT_FALSE(isEnabled(*controller->chordAloneOnlyCheckbox));
    EXPECT_TRUE(isEnabled(*controller->languagePopupButton));
    EXPECT_TRUE(isEnabled(*controller->hotkeysEnabledCheckbox));
    EXPECT_TRUE(isEnabled(*controller->sourceIndicatorCheckbox)) << "a test switch still shows it";
    EXPECT_TRUE(isEnabled(*controller->launchAtLoginCheckbox));
}

INSTANTIATE_TEST_SUITE_P(Preferences, HotkeysOff,
                         ::testing::Values(HotkeysOffCase{"unchecked",
                                                          [](AppController& c) {
                                                              c.openPreferences();
                                                              click(*c.hotkeysEnabledCheckbox);
                                                          }},
                                           HotkeysOffCase{"builtWhileOff",
                                                          [](AppController& c) {
                                                              hotkeysEnabled = false;
                                                              c.openPreferences();
                                                          }}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LaunchAtLoginCase {
    const char* name;
    std::optional<bool> storedPreference;
    bool inAppBundle;
    ui::ControlState shown;
    bool enabled;
    const char* toolTip;
};

class LaunchAtLoginCheckbox : public PreferencesWindowTest,
                              public ::testing::WithParamInterface<LaunchAtLoginCase> {};

TEST_P(LaunchAtLoginCheckbox, ShowsTheStoredPreferenceAndIsUsableOnlyInAnAppBundle) {
    if (GetParam().storedPreference) {
        platform.userDefaults.setBool(*GetParam().storedPreference, launchAtLoginSettingsKey);
    }
    if (GetParam().inAppBundle) {
        runFromAppBundle();
    }
    openPreferences();
    const auto& checkbox = *controller->launchAtLoginCheckbox;

    EXPECT_EQ(checkbox.state(), GetParam().shown);
    EXPECT_EQ(isEnabled(checkbox), GetParam().enabled);
    EXPECT_EQ(toolTipOf(checkbox), GetParam().toolTip);
}

INSTANTIATE_TEST_SUITE_P(
    Preferences, LaunchAtLoginCheckbox,
    ::testing::Values(LaunchAtLoginCase{"firstRunOutsideBundle", std::nullopt, false,
                                        ui::ControlState::on, false, "Needs the app bundle"},
                      LaunchAtLoginCase{"storedOffOutsideBundle", false, false,
                                        ui::ControlState::off, false, "Needs the app bundle"},
                      LaunchAtLoginCase{"storedOnOutsideBundle", true, false, ui::ControlState::on,
                                        false, "Needs the app bundle"},
                      LaunchAtLoginCase{"storedOffInBundle", false, true, ui::ControlState::off,
                                        true, "Starts at login"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferencesWindowTest, ALanguageChangeRebuildsTheOpenWindowsKeepingEverySelection) {
    controller->openDiagnostics();
    controller->openAboutPanel();
    controller->aboutWindow->close();
    openPreferences();
    pickWithMouse(*controller->shiftPopupButton, 2);
    pickWithKeyboard(*controller->key2PopupButton, 7);
    click(*controller->orderInsensitiveCheckbox);
    click(*controller->chordAloneOnlyCheckbox);
    click(*controller->sourceIndicatorCheckbox);
    click(*controller->hotkeysEnabledCheckbox);
    const auto oldPreferences = controller->preferencesWindow;
    const auto oldDiagnostics = controller->diagnosticsWindow;

    pickWithMouse(*controller->languagePopupButton, 3);
    serveMainQueue();

    EXPECT_EQ(currentLanguage, AppLanguage::ja);
    EXPECT_EQ(stored(languageSettingsKey), DefaultsValue(std::string("ja")));
    ASSERT_TRUE(controller->preferencesWindow);
    EXPECT_NE(controller->preferencesWindow, oldPreferences);
    EXPECT_TRUE(controller->preferencesWindow->isVisible());
    EXPECT_EQ(titleOf(*controller->preferencesWindow), "環境設定");
    ASSERT_TRUE(controller->diagnosticsWindow);
    EXPECT_NE(controller->diagnosticsWindow, oldDiagnostics);
    EXPECT_TRUE(controller->diagnosticsWindow->isVisible());
    EXPECT_EQ(titleOf(*controller->diagnosticsWindow), "診断");
    EXPECT_FALSE(controller->aboutWindow);

    EXPECT_EQ(selectedIndex(*controller->languagePopupButton), 3);
    EXPECT_EQ(selectedTitle(*controller->languagePopupButton), "日本語");
    EXPECT_EQ(selectedTitle(*controller->shiftPopupButton), "右Shift");
    EXPECT_EQ(selectedTitle(*controller->key2PopupButton), "左Option");
    EXPECT_EQ(controller->hotkeysEnabledCheckbox->state(), ui::ControlState::off);
    EXPECT_EQ(controller->orderInsensitiveCheckbox->state(), ui::ControlState::off);
    EXPECT_EQ(controller->chordAloneOnlyCheckbox->state(), ui::ControlState::on);
    EXPECT_EQ(controller->sourceIndicatorCheckbox->state(), ui::ControlState::off);
    EXPECT_FALSE(isEnabled(*controller->key2PopupButton));
}

// The window is rebuilt for every language, each time from inside the pop-up's own event: the
// old pop-up must outlive the event it delivers (the sanitizer build would catch it otherwise).
TEST_F(PreferencesWindowTest, TheLanguageChangesAnyNumberOfTimesByMouseAndByKeyboard) {
    using Pick = void (*)(const ui::PopUpButton&, int);
    openPreferences();
    const int languages = static_cast<int>(AppLanguage::allCases().size());
    for (const Pick pick : {Pick(&pickWithMouse), Pick(&pickWithKeyboard)}) {
        for (int round = 0; round < languages; ++round) {
            const int index = (round + 3) % languages;
            SCOPED_TRACE(index);
            const auto before = controller->preferencesWindow;

            pick(*controller->languagePopupButton, index);
            serveMainQueue();

            EXPECT_EQ(currentLanguage, AppLanguage::allCases()[index]);
            ASSERT_TRUE(controller->preferencesWindow);
            EXPECT_TRUE(controller->preferencesWindow->isVisible());
            EXPECT_NE(controller->preferencesWindow, before) << "rebuilt in the new language";
            EXPECT_EQ(selectedIndex(*controller->languagePopupButton), index);
        }
    }
}

// One notch of the wheel, as the mouse delivers it, over the pop-up.
void turnWheelOver(const ui::PopUpButton& popUp) {
    QWidget* combo = widgetOf(popUp);
    const QPointF at(combo->width() / 2.0, combo->height() / 2.0);
    QWheelEvent notch(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&notch);
    QApplication::sendEvent(combo, &notch);
}

TEST_F(PreferencesWindowTest, APopUpTakesTheWheelOnlyWithTheKeyboardFocus) {
    openPreferences();
    auto& popUp = *controller->key2PopupButton;
    widgetOf(*controller->preferencesWindow)->activateWindow();
    QApplication::processEvents();

    turnWheelOver(popUp);
    EXPECT_EQ(selectedIndex(popUp), 0);
    EXPECT_EQ(platform.userDefaults.writes, 0);

    widgetOf(popUp)->setFocus();
    ASSERT_TRUE(widgetOf(popUp)->hasFocus());
    turnWheelOver(popUp);
    EXPECT_EQ(selectedIndex(popUp), 1);
    EXPECT_EQ(stored(settingsKey), DefaultsValue(std::string("ControlLeft")));
}

TEST_F(PreferencesWindowTest, IsAlways480WideAndAsTallAsItsContentNeeds) {
    std::string longHint;
    for (int i = 0; i < 40; ++i) {
        longHint += "a hint long enough to wrap ";
    }
    std::vector<double> heights;
    for (const std::string& hint : {std::string("Hint"), longHint}) {
        SCOPED_TRACE(hint.size());
        discard(controller->preferencesWindow);
        setEnglishText("preferences.inputMonitoringHint", hint);
        openPreferences();
        const auto content = controller->preferencesWindow->contentRect();
        const QRect close = buttonTitled(*controller->preferencesWindow, "Close")->geometry();
        EXPECT_DOUBLE_EQ(content.width, 480);
        EXPECT_NEAR(close.bottom() + 1, content.height - 20, 1);
        heights.push_back(content.height);
    }
    EXPECT_GT(heights[1], heights[0]);
}

}  // namespace
}  // namespace keyturn::testing
