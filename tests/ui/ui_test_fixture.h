#pragma once

// The application controller on the real Qt toolkit (offscreen), with every other platform
// interface faked and strings tables of the fixture's own, so every text is known exactly.
// The toolkit is wrapped to keep what the builders made (the About window keeps no controls)
// and to give the status item a button, which an offscreen session has no tray for.

#include <QApplication>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_controller.h"
#include "engine/engine_state.h"
#include "platform/api/toolkit.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/qt/qt_toolkit.h"
#include "support/app_language.h"
#include "support/log.h"
#include "support/settings_store.h"
#include "support/strings_table.h"

namespace keyturn::testing {

namespace ui = platform::ui;

class FakeStatusBarButton : public ui::StatusBarButton {
public:
    void setImage(std::shared_ptr<ui::Image> newImage) override { image_ = std::move(newImage); }
    std::shared_ptr<ui::Image> image() const override { return image_; }
    void setImagePosition(ui::ImagePosition) override {}
    void setTitle(const std::string& newTitle) override { title_ = newTitle; }
    std::string title() const override { return title_; }
    void setToolTip(const std::string& newToolTip) override { toolTip_ = newToolTip; }
    std::string toolTip() const override { return toolTip_; }

private:
    std::shared_ptr<ui::Image> image_;
    std::string title_;
    std::string toolTip_;
};

class FakeStatusItem : public ui::StatusItem {
public:
    ui::StatusBarButton* button() override { return &button_; }
    void setMenu(std::shared_ptr<ui::Menu> newMenu) override { menu_ = std::move(newMenu); }
    std::shared_ptr<ui::Menu> menu() const override { return menu_; }

private:
    FakeStatusBarButton button_;
    std::shared_ptr<ui::Menu> menu_;
};

// The Qt toolkit, keeping a reference to every label, text field and button it makes.
class RecordingToolkit : public ui::Toolkit {
public:
    explicit RecordingToolkit(ui::Toolkit& inner) : inner_(inner) {}

    ui::Application& application() override { return inner_.application(); }
    std::shared_ptr<ui::StatusItem> statusItemWithLength(double) override {
        return std::make_shared<FakeStatusItem>();
    }
    std::shared_ptr<ui::Menu> makeMenu() override { return inner_.makeMenu(); }
    std::shared_ptr<ui::MenuItem> makeMenuItem(const std::string& title,
                                               std::function<void()> action,
                                               const std::string& keyEquivalent) override {
        return inner_.makeMenuItem(title, std::move(action), keyEquivalent);
    }
    std::shared_ptr<ui::MenuItem> separatorItem() override { return inner_.separatorItem(); }
    std::shared_ptr<ui::Window> makeWindow(ui::Rect contentRect, unsigned styleMask) override {
        return inner_.makeWindow(contentRect, styleMask);
    }
    std::shared_ptr<ui::View> makeView(ui::Rect frame) override { return inner_.makeView(frame); }
    std::shared_ptr<ui::Label> labelWithString(const std::string& text) override {
        return kept(labels, inner_.labelWithString(text));
    }
    std::shared_ptr<ui::Label> wrappingLabelWithString(const std::string& text) override {
        return kept(labels, inner_.wrappingLabelWithString(text));
    }
    std::shared_ptr<ui::Label> makeTextField() override {
        return kept(labels, inner_.makeTextField());
    }
    std::shared_ptr<ui::Button> buttonWithTitle(const std::string& title,
                                                ui::Action action) override {
        return kept(buttons, inner_.buttonWithTitle(title, std::move(action)));
    }
    std::shared_ptr<ui::Checkbox> checkboxWithTitle(const std::string& title,
                                                    ui::Action action) override {
        return inner_.checkboxWithTitle(title, std::move(action));
    }
    std::shared_ptr<ui::PopUpButton> makePopUpButton() override { return inner_.makePopUpButton(); }
    std::shared_ptr<ui::ScrollView> makeScrollView() override {
        return kept(scrollViews, inner_.makeScrollView());
    }
    std::shared_ptr<ui::TextView> makeTextView() override { return inner_.makeTextView(); }
    std::shared_ptr<ui::ImageView> makeImageView() override { return inner_.makeImageView(); }
    std::shared_ptr<ui::Image> imageWithContentsOfFile(const std::string& path) override {
        return inner_.imageWithContentsOfFile(path);
    }
    void activateConstraints(const std::vector<ui::LayoutConstraint>& constraints) override {
        inner_.activateConstraints(constraints);
    }

    // The labels (text fields included) made so far whose text is `text`.
    std::vector<std::shared_ptr<ui::Label>> labelsShowing(const std::string& text) const {
        std::vector<std::shared_ptr<ui::Label>> found;
        std::copy_if(labels.begin(), labels.end(), std::back_inserter(found),
                     [&text](const auto& label) { return label->stringValue() == text; });
        return found;
    }
    std::shared_ptr<ui::Button> buttonTitled(const std::string& title) const {
        const auto found = std::find_if(buttons.begin(), buttons.end(),
                                        [&title](const auto& b) { return b->title() == title; });
        return found == buttons.end() ? nullptr : *found;
    }

    std::vector<std::shared_ptr<ui::Label>> labels;
    std::vector<std::shared_ptr<ui::Button>> buttons;
    std::vector<std::shared_ptr<ui::ScrollView>> scrollViews;

private:
    template <typename T>
    static std::shared_ptr<T> kept(std::vector<std::shared_ptr<T>>& into, std::shared_ptr<T> made) {
        into.push_back(made);
        return made;
    }

    ui::Toolkit& inner_;
};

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

// The Qt toolkit of the whole test program: Qt allows one application object per process.
// The application is never destroyed: made during the first test, it would be destroyed at
// exit after parts of Qt it needs that were first used later.
inline platform::qt::QtToolkit& qtToolkit() {
    static int argc = 1;
    static char name[] = "keyturn_ui_tests";
    static char* argv[] = {name, nullptr};
    static const QApplication* application = new QApplication(argc, argv);
    static platform::qt::QtToolkit toolkit;
    (void)application;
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

    // Picks the item as the user would.
    static void choose(ui::PopUpButton& popUp, int index) {
        popUp.selectItemAtIndex(index);
        popUp.performClick();
    }

    std::size_t countOfLinesStartingWith(const std::string& prefix) const {
        return static_cast<std::size_t>(std::count_if(
            diagnosticLog.begin(), diagnosticLog.end(),
            [&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }

    std::string statusToolTip() { return controller->statusItem->button()->toolTip(); }

    platform::fake::FakePlatform platform;
    RecordingToolkit toolkit{qtToolkit()};
    AppController* controller = nullptr;
};

}  // namespace keyturn::testing
