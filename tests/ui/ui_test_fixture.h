#pragma once

// The application controller on the real Qt toolkit (offscreen), with every other platform
// interface faked and strings tables of the fixture's own, so every text is known exactly.
// What the windows show is read from their Qt widgets.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextDocument>
#include <QtTest/QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_controller.h"
#include "engine/engine_state.h"
#include "platform/api/notices.h"
#include "platform/api/toolkit.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/qt/qt_menu.h"
#include "platform/linux/qt/qt_toolkit.h"
#include "platform/linux/qt/qt_view.h"
#include "platform/linux/qt/qt_window.h"
#include "support/app_language.h"
#include "support/log.h"
#include "support/settings_store.h"
#include "support/strings_table.h"

namespace keyturn::testing {

namespace ui = platform::ui;

// Notices the core would turn into log lines.
class RecordedNotices : public platform::NoticeSink {
public:
    RecordedNotices() { platform::installNoticeSink(this); }
    ~RecordedNotices() override { platform::installNoticeSink(nullptr); }
    void notice(const platform::Notice& notice) override { keys.push_back(notice.key); }

    std::vector<std::string> keys;
};

// A status item with a button, which an offscreen session has no tray for.
class FakeStatusBarButton : public ui::StatusBarButton {
public:
    void setImage(std::shared_ptr<ui::Image> newImage) override { image = std::move(newImage); }
    void setImagePosition(ui::ImagePosition) override {}
    void setTitle(const std::string& newTitle) override { title = newTitle; }
    void setToolTip(const std::string& newToolTip) override { toolTip = newToolTip; }

    std::shared_ptr<ui::Image> image;
    std::string title;
    std::string toolTip;
};

class FakeStatusItem : public ui::StatusItem {
public:
    ui::StatusBarButton* button() override { return &fakeButton; }
    void setMenu(std::shared_ptr<ui::Menu> newMenu) override { menu = std::move(newMenu); }

    FakeStatusBarButton fakeButton;
    std::shared_ptr<ui::Menu> menu;
};

// Qt allows one application object per process. It is never destroyed: made during the first
// test, it would be destroyed at exit after parts of Qt it needs that were first used later.
inline bool ensureQtApplication() {
    static int argc = 1;
    static char name[] = "keyturn_ui_tests";
    static char* argv[] = {name, nullptr};
    static const QApplication* application = new QApplication(argc, argv);
    return application != nullptr;
}

// The Qt toolkit, its status item stood in for by one with a button.
class TestToolkit : public platform::qt::QtToolkit {
public:
    std::shared_ptr<ui::StatusItem> statusItemWithLength(double) override {
        return std::make_shared<FakeStatusItem>();
    }
};

// The widgets behind the toolkit's objects, and what they show.
inline QWidget* widgetOf(const ui::Window& window) {
    return dynamic_cast<const platform::qt::QtWindow&>(window).widget();
}

template <class W = QWidget>
W* widgetOf(const ui::View& view) {
    return qobject_cast<W*>(platform::qt::nodeOf(&view)->widget());
}

// The frame of a view in its superview, after layout.
inline ui::Rect frameOf(const ui::View& view) {
    return platform::qt::nodeOf(&view)->currentFrame();
}

inline std::string titleOf(const ui::Window& window) {
    return widgetOf(window)->windowTitle().toStdString();
}

// The text a label shows, without the markup of a link.
inline std::string shownText(const QLabel& label) {
    if (label.textFormat() != Qt::RichText) {
        return label.text().toStdString();
    }
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText().toStdString();
}

inline std::string textOf(const ui::Label& label) {
    return shownText(*widgetOf<QLabel>(label));
}

// The labels of the window that show text.
inline std::vector<QLabel*> labelsShowing(const ui::Window& window, const std::string& text) {
    std::vector<QLabel*> found;
    for (auto* label : widgetOf(window)->findChildren<QLabel*>()) {
        if (shownText(*label) == text) {
            found.push_back(label);
        }
    }
    return found;
}

// The push button of the window with this title, or none.
inline QPushButton* buttonTitled(const ui::Window& window, const std::string& title) {
    for (auto* button : widgetOf(window)->findChildren<QPushButton*>()) {
        if (button->text().toStdString() == title) {
            return button;
        }
    }
    return nullptr;
}

// A left click in the middle of the control.
inline void click(const ui::View& control) {
    QTest::mouseClick(widgetOf(control), Qt::LeftButton);
}

inline std::vector<std::string> popUpTitles(const ui::PopUpButton& popUp) {
    const auto* combo = widgetOf<QComboBox>(popUp);
    std::vector<std::string> titles;
    for (int i = 0; i < combo->count(); ++i) {
        titles.push_back(combo->itemText(i).toStdString());
    }
    return titles;
}

inline int selectedIndex(const ui::PopUpButton& popUp) {
    return widgetOf<QComboBox>(popUp)->currentIndex();
}

inline std::string selectedTitle(const ui::PopUpButton& popUp) {
    return widgetOf<QComboBox>(popUp)->currentText().toStdString();
}

inline bool isEnabled(const ui::View& view) {
    return widgetOf(view)->isEnabled();
}

inline std::string toolTipOf(const ui::View& view) {
    return widgetOf(view)->toolTip().toStdString();
}

// The fixture's strings tables: the texts the tests expect, in English and Japanese. Japanese
// lacks a few keys on purpose, so they fall back to English.
inline const std::map<std::string, std::string>& englishTexts() {
    static const std::map<std::string, std::string> texts{
        {"shift.any", "Any Shift"},
        {"shift.left", "Left Shift"},
        {"shift.right", "Right Shift"},
        {"key2.control.any", "Any Control"},
        {"key2.control.left", "Left Control"},
        {"key2.control.right", "Right Control"},
        {"key2.command.any", "Any Command"},
        {"key2.command.left", "Left Command"},
        {"key2.command.right", "Right Command"},
        {"key2.option.any", "Any Option"},
        {"key2.option.left", "Left Option"},
        {"key2.option.right", "Right Option"},
        {"status.tooltip", "Switch with %@"},
        {"status.tooltipCurrentSource", "Now %@"},
        {"menu.about", "About"},
        {"menu.preferences", "Preferences"},
        {"menu.quit", "Quit"},
        {"menu.diagnostics", "Diagnostics"},
        {"preferences.title", "Preferences"},
        {"preferences.language", "Language"},
        {"preferences.key1", "First key"},
        {"preferences.key2", "Second key"},
        {"preferences.enableHotkeys", "Enable"},
        {"preferences.orderInsensitive", "Either order"},
        {"preferences.chordAloneOnly", "Only alone"},
        {"preferences.sourceIndicator", "Show the layout"},
        {"preferences.launchAtLogin", "Start at login"},
        {"preferences.inputMonitoringHint", "Hint"},
        {"common.close", "Close"},
        {"tooltip.launchAtLoginEnabled", "Starts at login"},
        {"tooltip.launchAtLoginRequiresApp", "Needs the app bundle"},
        {"language.system", "System"},
        {"language.zhHans", "Chinese"},
        {"language.en", "English"},
        {"language.ja", "Japanese"},
        {"language.ko", "Korean"},
        {"language.de", "German"},
        {"language.fr", "French"},
        {"diagnostics.title", "Diagnostics"},
        {"diagnostics.instructions", "Press keys"},
        {"diagnostics.inputMonitoringHint", "Hint"},
        {"diagnostics.currentShortcut", "Shortcut: %@"},
        {"diagnostics.leftShift", "LShift: %@"},
        {"diagnostics.rightShift", "RShift: %@"},
        {"diagnostics.leftControl", "LControl: %@"},
        {"diagnostics.rightControl", "RControl: %@"},
        {"diagnostics.leftCommand", "LCommand: %@"},
        {"diagnostics.rightCommand", "RCommand: %@"},
        {"diagnostics.leftOption", "LOption: %@"},
        {"diagnostics.rightOption", "ROption: %@"},
        {"diagnostics.comboStatus", "Combo: %@"},
        {"diagnostics.testButton", "Test"},
        {"diagnostics.logTitle", "Log"},
        {"state.pressed", "down"},
        {"state.notPressed", "up"},
        {"combo.active", "latched"},
        {"combo.inactive", "idle"},
        {"about.title", "About"},
        {"about.version", "Version %@"},
        {"about.author", "By %@"},
        {"log.state", "State: %@"},
        {"log.diagnosticsStarted", "Diagnostics started: %@"},
        {"log.manualTest", "Manual test"},
        {"reason.diagnosticsButton", "button"},
        {"log.requestSwitch", "Request: %@ %@"},
        {"log.keyDown", "Key down %1$@"},
        {"log.keyUp", "Key up %1$@"},
    };
    return texts;
}

inline const std::map<std::string, std::string>& japaneseTexts() {
    static const std::map<std::string, std::string> texts{
        {"shift.any", "どちらのShift"},   {"shift.right", "右Shift"},
        {"key2.option.left", "左Option"}, {"preferences.title", "環境設定"},
        {"preferences.language", "言語"}, {"language.ja", "日本語"},
        {"diagnostics.title", "診断"},    {"diagnostics.leftShift", "左Shift: %@"},
        {"state.notPressed", "離す"},     {"about.title", "情報"},
    };
    return texts;
}

inline std::string stringsFile(const std::map<std::string, std::string>& texts) {
    std::string file;
    for (const auto& [key, text] : texts) {
        file += "\"" + key + "\" = \"" + text + "\";\n";
    }
    return file;
}

// A Qt toolkit for tests that need no controller.
inline platform::qt::QtToolkit& qtToolkit() {
    ensureQtApplication();
    static platform::qt::QtToolkit toolkit;
    return toolkit;
}

class UiTest : public ::testing::Test {
protected:
    static constexpr const char* kResources = "/opt/OrvaneKeyturn/Resources";

    UiTest() {
        platform.toolkit = &toolkit;
        platform.bundles.main.resources = kResources;
        platform.files.write(std::string(kResources) + "/en.lproj/Localizable.strings",
                             stringsFile(englishTexts()));
        platform.files.write(std::string(kResources) + "/ja.lproj/Localizable.strings",
                             stringsFile(japaneseTexts()));
        platform.install();
        resetStringsTablesForTesting();
        setSettingsKeyNames();
        currentLanguage = AppLanguage::en;
        selectedShiftOption = ShiftOption::any;
        selectedKey2Option = Key2Option::controlAny;
        hotkeysEnabled = true;
        orderInsensitiveEnabled = true;
        chordAloneOnlyEnabled = false;
        sourceIndicatorEnabled = true;
        resetEngineState();
        resetDiagnosticLog();
        debugLogging = false;
        appController = std::make_unique<AppController>();
        controller = appController.get();
    }

    ~UiTest() override {
        for (const auto& window : {controller->aboutWindow, controller->preferencesWindow,
                                   controller->diagnosticsWindow}) {
            if (window) {
                window->close();
            }
        }
        appController.reset();
    }

    // Closes the window and lets go of it, so the next opening builds a new one. A window
    // that is only let go of stays on screen, as the toolkit keeps a shown window alive.
    static void discard(std::shared_ptr<ui::Window>& window) {
        if (window) {
            window->close();
            window.reset();
        }
    }

    // Replaces one text of the English table.
    void setEnglishText(const std::string& key, const std::string& text) {
        auto texts = englishTexts();
        texts[key] = text;
        platform.files.write(std::string(kResources) + "/en.lproj/Localizable.strings",
                             stringsFile(texts));
    }

    // Runs what the main queue holds: forwarded log lines, switch requests.
    void serveMainQueue() { platform.mainQueue.drain(); }

    // Picks the item as the user does with the mouse: a click opens the list, a click on the
    // item chooses it.
    static void pickWithMouse(const ui::PopUpButton& popUp, int index) {
        auto* combo = widgetOf<QComboBox>(popUp);
        QTest::mouseClick(combo, Qt::LeftButton);
        auto* list = combo->view();
        ASSERT_TRUE(list->isVisible()) << "the list did not open";
        // The list takes no release as a choice until a double click's time has passed, as
        // the release of the click that opened it would otherwise choose.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QRect item = list->visualRect(list->model()->index(index, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    }

    // Picks the item as the user does with the keyboard: F4 opens the list, the arrow keys
    // walk to the item, Return chooses it.
    static void pickWithKeyboard(const ui::PopUpButton& popUp, int index) {
        auto* combo = widgetOf<QComboBox>(popUp);
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_F4);
        auto* list = combo->view();
        ASSERT_TRUE(list->isVisible()) << "the list did not open";
        const int from = list->currentIndex().row();
        for (int step = from; step != index; step += index > from ? 1 : -1) {
            QTest::keyClick(list, index > from ? Qt::Key_Down : Qt::Key_Up);
        }
        QTest::keyClick(list, Qt::Key_Return);
    }

    static QAction* actionOf(const std::shared_ptr<ui::MenuItem>& item) {
        return dynamic_cast<platform::qt::QtMenuItem&>(*item).action();
    }

    // The status item's menu: the one that holds the About item.
    QMenu& statusMenu() {
        return *qobject_cast<QMenu*>(
            actionOf(controller->aboutMenuItem)->associatedObjects().at(0));
    }

    // Chooses the item as the user does: the menu opens, a click on the item.
    void chooseFromStatusMenu(int index) {
        QMenu& menu = statusMenu();
        menu.popup(QPoint(0, 0));
        QAction* item = menu.actions().at(index);
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(item).center());
    }

    std::size_t countOfLinesStartingWith(const std::string& prefix) const {
        return static_cast<std::size_t>(std::count_if(
            diagnosticLog.begin(), diagnosticLog.end(),
            [&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }

    std::string statusToolTip() {
        return controller->statusItem->button() ? fakeStatusButton().toolTip : "";
    }

    FakeStatusBarButton& fakeStatusButton() {
        return dynamic_cast<FakeStatusItem&>(*controller->statusItem).fakeButton;
    }

    bool qtReady = ensureQtApplication();  // before any widget
    platform::fake::FakePlatform platform;
    TestToolkit toolkit;
    AppController* controller = nullptr;
};

}  // namespace keyturn::testing
