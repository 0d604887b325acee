/*
 * Checks the controller from outside: the status item with its menu, icon and tooltip, the openers
 * of the three windows, and the rebuilding of windows when texts change. The fixture makes a
 * controller before each test body runs, and the watched toolkit records what that controller asks
 * for, such as windows made and activations. A test that changes the bundle, the working directory
 * or the status bar has to call remakeController() afterwards to see the effect. The recorder
 * outlives such a remake, so its counts and its icon carry over from the earlier controller.
 */
#include "app/app_controller.h"

#include <QAction>
#include <QMenu>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "engine/engine_state.h"
#include "platform/linux/qt/qt_image.h"
#include "support/app_language.h"

namespace keyturn::testing {
namespace {

using WindowProperty = std::shared_ptr<ui::Window> AppController::*;
using Opener = void (AppController::*)();

// The real resources of the source tree, for the cases in which an icon has to be readable from
// disk.
constexpr const char* kSourceResources = KEYTURN_SOURCE_DIR "/Resources";

TEST_F(ControllerTest, StatusMenuIsAboutPreferencesSeparatorQuitEachDoingItsJob) {
    struct Entry {
        const char* title;  // none: the separator
        const char* shortcut;
    };
    const std::vector<Entry> expected{
        {"About", ""}, {"Preferences", "Ctrl+,"}, {nullptr, ""}, {"Quit", "Ctrl+Q"}};
    const auto items = statusMenu().actions();

    // A fatal check, because the loop and the fixed indices below read items by position.
    ASSERT_EQ(items.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const QAction& item = *items[static_cast<qsizetype>(i)];
        EXPECT_EQ(item.isSeparator(), expected[i].title == nullptr);
        EXPECT_EQ(item.text().toStdString(), expected[i].title ? expected[i].title : "");
        EXPECT_EQ(item.shortcut().toString(QKeySequence::PortableText).toStdString(),
                  expected[i].shortcut);
    }
    // The controller's own handles have to be the entries on screen, or later changes of text
    // through them would miss the menu. Index 2 is the separator, so Quit is 3.
    EXPECT_EQ(items[0], actionOf(controller->aboutMenuItem));
    EXPECT_EQ(items[1], actionOf(controller->preferencesMenuItem));
    EXPECT_EQ(items[3], actionOf(controller->quitMenuItem));

    chooseFromStatusMenu(0);
    chooseFromStatusMenu(1);
    EXPECT_TRUE(controller->aboutWindow && controller->aboutWindow->isVisible());
    EXPECT_TRUE(controller->preferencesWindow && controller->preferencesWindow->isVisible());
    // Checked before Quit is chosen, so that the one termination below can only come from entry 3.
    EXPECT_EQ(watched.app.terminations, 0);
    chooseFromStatusMenu(3);
    EXPECT_EQ(watched.app.terminations, 1);
}

TEST_F(ControllerTest, BecomesAnAccessoryWithOneSquareItemAndComesForwardOnce) {
    // Whole vectors are compared, so a second policy or a second status item would fail as much as
    // a wrong one.
    EXPECT_EQ(watched.app.policies, std::vector{ui::ActivationPolicy::accessory});
    EXPECT_EQ(watched.statusItemLengths, std::vector{ui::kStatusItemSquareLength});
    EXPECT_EQ(watched.app.activations, 1);
    EXPECT_TRUE(watched.windowsMade.empty()) << "no window opens at start";
}

TEST_F(ControllerTest, ShowsTheIconFromTheBundleOrTheWorkingDirectoryElseTheShiftSign) {
    struct Case {
        const char* name;
        std::string bundleResources;
        // Only says whether the bundle names the file. In the second case it does, but nothing
        // readable is in kResources, so the search has to go on to the working directory.
        bool bundleListsIcon;
        std::string workingDirectory;
        bool iconFound;
    };
    const Case cases[] = {
        {"bundle", kSourceResources, true, "/home/user", true},
        {"unreadable bundle icon, working directory", kResources, true, KEYTURN_SOURCE_DIR, true},
        {"working directory with trailing slash", kResources, false, KEYTURN_SOURCE_DIR "/", true},
        {"neither", kResources, false, "/home/user", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.bundles.main.resources = c.bundleResources;
        platform.bundles.main.files = c.bundleListsIcon ? std::vector<std::string>{"AppIcon.icns"}
                                                        : std::vector<std::string>{};
        platform.files.currentDirectory = c.workingDirectory;
        // The recorder keeps the icon of the case before. The last case expects none, and would
        // find the one of the third case without this.
        watched.app.icon.reset();
        // Comes after the changes above, since the button is examined without any further update
        // of the status item.
        remakeController();
        const auto& button = fakeStatusButton();

        if (c.iconFound) {
            const auto* image = platform::qt::qtImageOf(button.image);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->size().width, 18);
            EXPECT_EQ(image->size().height, 18);
            EXPECT_FALSE(image->icon().isMask()) << "in its own colours";
            EXPECT_EQ(button.title, "");
            ASSERT_TRUE(platform::qt::qtImageOf(watched.app.icon));
            // The button's image is 18 by 18 while this one is larger, so the shrinking was done
            // on a separate image.
            EXPECT_GT(platform::qt::qtImageOf(watched.app.icon)->size().width, 18)
                << "the application icon is not resized";
        } else {
            EXPECT_FALSE(button.image);
            EXPECT_EQ(button.title, "\u21E7");
            EXPECT_FALSE(watched.app.icon);
        }
    }
}

TEST_F(ControllerTest, WithoutAButtonTheMenuStillWorksAndTheItemIsLeftAlone) {
    platform.bundles.main.resources = kSourceResources;
    // An icon is on offer here, so the missing application icon below is due to the missing button
    // and not to a failed search.
    platform.bundles.main.files = {"AppIcon.icns"};
    // Makes the toolkit hand out a ButtonlessStatusItem, whose button() is null, and takes effect
    // only for the controller made next.
    watched.statusBarShowsItems = false;
    remakeController();

    EXPECT_EQ(controller->statusItem->button(), nullptr);
    EXPECT_FALSE(watched.app.icon);
    // Has to cope with the null button. Reaching the menu choice below shows that it returned
    // normally.
    controller->updateStatusItem();
    chooseFromStatusMenu(1);
    EXPECT_TRUE(controller->preferencesWindow);
}

TEST_F(ControllerTest, TheToolTipFollowsTheCombinationAndTheLanguage) {
    struct Case {
        ShiftOption shift;
        Key2Option key2;
        AppLanguage language;
        const char* toolTip;
    };
    const Case cases[] = {
        {ShiftOption::any, Key2Option::commandRight, AppLanguage::en,
         "Switch with Any Shift + Right Command"},
        {ShiftOption::left, Key2Option::optionAny, AppLanguage::en,
         "Switch with Left Shift + Any Option"},
        {ShiftOption::right, Key2Option::optionLeft, AppLanguage::ja,
         "Switch with 右Shift + 左Option"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toolTip);
        selectedShiftOption = c.shift;
        selectedKey2Option = c.key2;
        currentLanguage = c.language;
        // The selections are plain variables, and setting them does not touch the tooltip. Only
        // updateStatusItem() brings it up to date.
        EXPECT_EQ(statusToolTip(), "Switch with Any Shift + Any Control") << "not yet refreshed";
        controller->updateStatusItem();
        EXPECT_EQ(statusToolTip(), c.toolTip);
        // Back to the defaults, refreshed as well, because the check above expects the default
        // tooltip at the start of every round.
        selectedShiftOption = ShiftOption::any;
        selectedKey2Option = Key2Option::controlAny;
        currentLanguage = AppLanguage::en;
        controller->updateStatusItem();
    }
}

// Pairs an opener with the controller's member that holds its window. Both are member pointers, so
// one test body serves all the openers.
struct OpenerCase {
    const char* name;
    Opener open;
    WindowProperty window;
};

class Openers : public ControllerTest, public ::testing::WithParamInterface<OpenerCase> {};

TEST_P(Openers, BuildTheWindowOnceAndBringTheSameOneBackAfterItWasClosed) {
    const auto& c = GetParam();
    // Making the controller has already activated the application once, so only the difference
    // counts.
    const int activationsBefore = watched.app.activations;

    std::invoke(c.open, controller);
    const auto first = controller->*c.window;
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    first->close();
    std::invoke(c.open, controller);

    EXPECT_EQ(controller->*c.window, first);
    EXPECT_TRUE(first->isVisible());
    // One window in spite of two openings, and no other beside it: the opener used from About does
    // not build the About window either.
    EXPECT_EQ(watched.windowsMade, std::vector{first});
    // One activation for each opening, also when the window already exists.
    EXPECT_EQ(watched.app.activations, activationsBefore + 2);
}

INSTANTIATE_TEST_SUITE_P(
    EachWindow, Openers,
    ::testing::Values(OpenerCase{"About", &AppController::openAboutPanel,
                                 &AppController::aboutWindow},
                      OpenerCase{"Preferences", &AppController::openPreferences,
                                 &AppController::preferencesWindow},
                      OpenerCase{"Diagnostics", &AppController::openDiagnostics,
                                 &AppController::diagnosticsWindow},
                      OpenerCase{"DiagnosticsFromAbout", &AppController::openDiagnosticsFromAbout,
                                 &AppController::diagnosticsWindow}),
    [](const auto& info) { return std::string(info.param.name); });

// How a window stands when the language changes.
enum class Before { absent, hidden, visible };

// The state of each window before the refresh. Absent means never opened, hidden means opened and
// then closed, so that the controller still holds it.
struct RefreshCase {
    const char* name;
    Before about;
    Before diagnostics;
    Before preferences;
};

class LanguageRefresh : public ControllerTest, public ::testing::WithParamInterface<RefreshCase> {
protected:
    // Brings one window into the wanted state by way of its real opener, so windowsMade grows by
    // one unless the window is to stay absent.
    void prepare(Before before, Opener open, WindowProperty window) {
        if (before == Before::absent) {
            return;
        }
        std::invoke(open, controller);
        if (before == Before::hidden) {
            (controller->*window)->close();
        }
    }
};

TEST_P(LanguageRefresh, RebuildsOnlyVisibleWindowsPreferencesLastWithoutComingForward) {
    const auto& c = GetParam();
    prepare(c.about, &AppController::openAboutPanel, &AppController::aboutWindow);
    prepare(c.diagnostics, &AppController::openDiagnostics, &AppController::diagnosticsWindow);
    prepare(c.preferences, &AppController::openPreferences, &AppController::preferencesWindow);
    // A copy that shares ownership of the old windows, so they can still be asked for their
    // visibility after the controller has let go of them.
    const auto oldWindows = watched.windowsMade;
    const int activationsBefore = watched.app.activations;
    auto texts = englishTexts();
    // New wording under the same language, so a text that was kept instead of read again is
    // noticed. With the placeholder filled in, the tooltip becomes "Keyturn: Any Shift + Any
    // Control".
    texts["menu.about"] = "About Keyturn";
    texts["status.tooltip"] = "Keyturn: %@";
    platform.files.write(std::string(kResources) + "/en.lproj/Localizable.strings",
                         stringsFile(texts));

    controller->refreshLocalizedUI();

    // The rebuilt windows, in the order they were made again.
    std::vector<std::shared_ptr<ui::Window>> expectedRebuilt;
    // Listed in the order in which the windows have to be made again, with Preferences last. A
    // hidden window is dropped, not rebuilt, so its member has to be empty like that of an absent
    // one.
    for (const auto& [before, window] :
         {std::pair{c.about, &AppController::aboutWindow},
          std::pair{c.diagnostics, &AppController::diagnosticsWindow},
          std::pair{c.preferences, &AppController::preferencesWindow}}) {
        const auto& now = controller->*window;
        if (before == Before::visible) {
            ASSERT_TRUE(now);
            EXPECT_TRUE(now->isVisible());
            expectedRebuilt.push_back(now);
        } else {
            EXPECT_FALSE(now);
        }
    }
    // windowsMade is only ever appended to, so what follows the old entries was made by the
    // refresh. With all three visible these are entries 3 to 5; with About hidden and Preferences
    // visible it is entry 2 alone.
    const std::vector<std::shared_ptr<ui::Window>> rebuilt(
        watched.windowsMade.begin() + static_cast<std::ptrdiff_t>(oldWindows.size()),
        watched.windowsMade.end());
    EXPECT_EQ(rebuilt, expectedRebuilt);
    for (const auto& old : oldWindows) {
        EXPECT_FALSE(old->isVisible()) << "an old window is left on screen";
    }
    // Rebuilding has to show the windows without the activation that the openers cause.
    EXPECT_EQ(watched.app.activations, activationsBefore);
    EXPECT_EQ(actionOf(controller->aboutMenuItem)->text().toStdString(), "About Keyturn");
    EXPECT_EQ(statusToolTip(), "Keyturn: Any Shift + Any Control");

    const bool diagnosticsKept = c.diagnostics == Before::visible;
    // The controls belong to their window: they are set again when it is rebuilt, and have to be
    // cleared when it is dropped, so that nothing updates a window that is gone.
    EXPECT_EQ(bool(controller->diagnosticTextView), diagnosticsKept);
    for (const auto& label :
         {controller->currentShortcutLabel, controller->leftShiftStatusLabel,
          controller->rightShiftStatusLabel, controller->leftControlStatusLabel,
          controller->rightControlStatusLabel, controller->leftCommandStatusLabel,
          controller->rightCommandStatusLabel, controller->leftOptionStatusLabel,
          controller->rightOptionStatusLabel, controller->comboStatusLabel}) {
        EXPECT_EQ(bool(label), diagnosticsKept);
    }
    const bool preferencesKept = c.preferences == Before::visible;
    EXPECT_EQ(bool(controller->languagePopupButton), preferencesKept);
    EXPECT_EQ(bool(controller->shiftPopupButton), preferencesKept);
    EXPECT_EQ(bool(controller->key2PopupButton), preferencesKept);
    EXPECT_EQ(bool(controller->hotkeysEnabledCheckbox), preferencesKept);
    EXPECT_EQ(bool(controller->orderInsensitiveCheckbox), preferencesKept);
    EXPECT_EQ(bool(controller->launchAtLoginCheckbox), preferencesKept);
}

INSTANTIATE_TEST_SUITE_P(
    WindowStates, LanguageRefresh,
    ::testing::Values(RefreshCase{"NoneBuilt", Before::absent, Before::absent, Before::absent},
                      RefreshCase{"AllVisible", Before::visible, Before::visible, Before::visible},
                      RefreshCase{"AllHidden", Before::hidden, Before::hidden, Before::hidden},
                      RefreshCase{"PreferencesVisibleAboutHidden", Before::hidden, Before::absent,
                                  Before::visible},
                      RefreshCase{"DiagnosticsVisibleOthersHidden", Before::hidden, Before::visible,
                                  Before::hidden}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keyturn::testing
