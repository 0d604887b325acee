// The keys of a desktop application, pressed as the user presses them: Escape closes a window,
// Return presses its default button, and the status menu's key equivalents work while the menu
// is open and in every window, their names in the interface language.

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "app/app_controller.h"
#include "controller_fixture.h"
#include "support/app_language.h"

namespace keyturn::testing {
namespace {

using WindowProperty = std::shared_ptr<ui::Window> AppController::*;
using Opener = void (AppController::*)();

// Holds pointers to members rather than a window, because the window is looked up on the
// controller only after the opener has run.
struct WindowCase {
    const char* name;
    Opener open;
    WindowProperty window;
};

// The order matters: the Return test picks About as index 0 and Preferences as index 1.
const WindowCase kWindows[] = {
    {"About", &AppController::openAboutPanel, &AppController::aboutWindow},
    {"Preferences", &AppController::openPreferences, &AppController::preferencesWindow},
    {"Diagnostics", &AppController::openDiagnostics, &AppController::diagnosticsWindow},
};

class WindowKeys : public ControllerTest {
protected:
    // Runs the opener, lets Qt deliver the pending events, then dereferences the controller's
    // pointer, so the opener must have set it. The reference is valid only while that window
    // object lives.
    ui::Window& open(const WindowCase& window) {
        std::invoke(window.open, controller);
        QApplication::processEvents();
        return *(controller->*window.window);
    }

    // The key as the keyboard sends it: to the focused control, else to the window.
    static void press(ui::Window& window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* shown = widgetOf(window);
        // For a top-level widget this is the child that would get the focus on activation, so the
        // lookup doesn't depend on the window being active.
        QWidget* focused = shown->focusWidget();
        QTest::keyClick(focused != nullptr ? focused : shown, key, modifiers);
    }
};

class EachWindow : public WindowKeys, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(EachWindow, EscapeClosesItAndTheMenuKeysWorkInIt) {
    auto& window = open(GetParam());
    ASSERT_TRUE(window.isVisible());

    press(window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(watched.app.terminations, 1);
    // Preferences is left out because it is already open there, and finding it visible would prove
    // nothing about the key.
    if (GetParam().window != &AppController::preferencesWindow) {
        press(window, Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_TRUE(controller->preferencesWindow);
        EXPECT_TRUE(controller->preferencesWindow->isVisible());
        // The reference taken at the top is used again below, so opening a second time has to
        // leave the same window object in place.
        open(GetParam());
    }
    press(window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

// The name becomes the end of the test's name, as in "/About"; GoogleTest wants it unique and
// without spaces.
INSTANTIATE_TEST_SUITE_P(Windows, EachWindow, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowKeys, ReturnPressesTheDefaultButtonWhereThereIsOne) {
    struct Case {
        const WindowCase& window;
        bool closes;
    };
    for (const auto& c : {Case{kWindows[1], true}, Case{kWindows[0], false}}) {
        SCOPED_TRACE(c.window.name);
        auto& window = open(c.window);
        // Counted after opening, so the case's own window isn't taken for one that Return opened.
        const auto windowsBefore = watched.windowsMade.size();

        press(window, Qt::Key_Return);

        EXPECT_EQ(window.isVisible(), !c.closes);
        EXPECT_EQ(watched.windowsMade.size(), windowsBefore) << "nothing else was opened";
    }
}

TEST_F(WindowKeys, TheMenuKeysWorkWhileTheMenuIsOpen) {
    QMenu& menu = statusMenu();
    menu.popup(QPoint(0, 0));
    QTest::keyClick(&menu, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(controller->preferencesWindow);
    EXPECT_TRUE(controller->preferencesWindow->isVisible());
    EXPECT_FALSE(menu.isVisible());

    // The first shortcut closed the menu, so it has to be popped up again for the second key.
    menu.popup(QPoint(0, 0));
    QTest::keyClick(&menu, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(watched.app.terminations, 1);
}

// Qt's own translations name the keys: the menu reads "Strg+Q" in German.
TEST_F(WindowKeys, TheMenuNamesItsKeysInTheInterfaceLanguage) {
    struct Case {
        AppLanguage::Case language;
        const char* quit;
    };
    // German comes first, so the "Ctrl+Q" cases after it also show that its key names are dropped
    // when the language changes.
    for (const auto& c : {Case{AppLanguage::de, "Strg+Q"}, Case{AppLanguage::en, "Ctrl+Q"},
                          Case{AppLanguage::fr, "Ctrl+Q"}}) {
        SCOPED_TRACE(c.quit);
        currentLanguage = c.language;
        controller->refreshLocalizedUI();
        // NativeText goes through Qt's translations; PortableText would give "Ctrl+Q" in German
        // too.
        EXPECT_EQ(actionOf(controller->quitMenuItem)
                      ->shortcut()
                      .toString(QKeySequence::NativeText)
                      .toStdString(),
                  c.quit);
    }
}

}  // namespace
}  // namespace keyturn::testing
