#include "app/app_controller.h"

#include "app/window_building.h"
#include "platform/api/backend.h"
#include "support/app_language.h"
#include "support/input_source_announcement.h"

namespace keyturn {

std::unique_ptr<AppController> appController;

namespace {

using platform::backend;
using platform::ui::Window;

constexpr platform::ui::Size kStatusBarIconSize{18, 18};
// Shown instead of the icon when there is none: the sign of the Shift key.
constexpr const char* kStatusItemFallbackTitle = "\u21E7";

platform::ui::Application& application() {
    return toolkit().application();
}

std::string appendingPathComponent(const std::string& directory, const std::string& component) {
    if (!directory.empty() && directory.back() == '/') {
        return directory + component;
    }
    return directory + "/" + component;
}

// The combination, and on a second line the current input source when it is known.
std::string statusToolTip(const std::optional<std::string>& currentSource) {
    std::string text = tr("status.tooltip", {shortcutDescription()});
    if (currentSource) {
        text += "\n" + tr("status.tooltipCurrentSource", {*currentSource});
    }
    return text;
}

void retitle(const std::shared_ptr<platform::ui::MenuItem>& item, const std::string& key) {
    if (item) {
        item->setTitle(tr(key));
    }
}

// Drops a window built in the old language; one that was on screen is built again and shown.
void rebuildWindow(AppController& controller, std::shared_ptr<Window>& window,
                   void (AppController::*builder)(), void (*dropControls)(AppController&)) {
    const bool wasVisible = window && window->isVisible();
    if (window) {
        window->close();
    }
    window.reset();
    dropControls(controller);
    if (!wasVisible) {
        return;
    }
    (controller.*builder)();
    if (window) {
        window->makeKeyAndOrderFront();
    }
}

void dropNoControls(AppController&) {}

void dropDiagnosticsControls(AppController& c) {
    c.diagnosticTextView.reset();
    c.currentShortcutLabel.reset();
    c.leftShiftStatusLabel.reset();
    c.rightShiftStatusLabel.reset();
    c.leftControlStatusLabel.reset();
    c.rightControlStatusLabel.reset();
    c.leftCommandStatusLabel.reset();
    c.rightCommandStatusLabel.reset();
    c.leftOptionStatusLabel.reset();
    c.rightOptionStatusLabel.reset();
    c.comboStatusLabel.reset();
}

void dropPreferencesControls(AppController& c) {
    c.languagePopupButton.reset();
    c.shiftPopupButton.reset();
    c.key2PopupButton.reset();
    c.hotkeysEnabledCheckbox.reset();
    c.orderInsensitiveCheckbox.reset();
    c.chordAloneOnlyCheckbox.reset();
    c.sourceIndicatorCheckbox.reset();
    c.launchAtLoginCheckbox.reset();
}

}  // namespace

AppController::AppController() {
    diagnosticsView = this;
    inputSourceSelectedHandler = [](const platform::InputSource& source) {
        if (appController) {
            appController->inputSourceSelected(source);
        }
    };
    setupAppUI();
}

// A shown window can outlive the controller.
AppController::~AppController() {
    if (diagnosticsWindow) {
        diagnosticsWindow->setClosedHandler({});
    }
    if (diagnosticsView == this) {
        diagnosticsView = nullptr;
    }
}

std::shared_ptr<platform::ui::Image> AppController::loadAppIconImage() {
    const auto bundled = backend().bundles->mainBundle().pathForResource("AppIcon", "icns", "");
    if (bundled) {
        if (auto image = toolkit().imageWithContentsOfFile(*bundled)) {
            return image;
        }
    }
    const std::string resources =
        appendingPathComponent(backend().fileSystem->currentDirectoryPath(), "Resources");
    return toolkit().imageWithContentsOfFile(appendingPathComponent(resources, "AppIcon.icns"));
}

std::shared_ptr<platform::ui::Image> AppController::loadStatusBarIconImage() {
    const auto icon = loadAppIconImage();
    if (!icon) {
        return nullptr;
    }
    auto copy = icon->copy();
    if (!copy) {
        return nullptr;
    }
    copy->setSize(kStatusBarIconSize);
    copy->setTemplate(false);
    return copy;
}

void AppController::setupAppUI() {
    application().setActivationPolicy(platform::ui::ActivationPolicy::accessory);
    application().setInterfaceLanguage(localizationCode(currentLanguage));
    auto item = toolkit().statusItemWithLength(platform::ui::kStatusItemSquareLength);
    if (auto* button = item->button()) {
        if (auto icon = loadAppIconImage()) {
            application().setApplicationIconImage(icon);
        }
        if (auto image = loadStatusBarIconImage()) {
            button->setImage(image);
            button->setImagePosition(platform::ui::ImagePosition::imageOnly);
            button->setTitle("");
        } else {
            button->setTitle(kStatusItemFallbackTitle);
        }
        button->setToolTip(statusToolTip(currentSourceName_));
    }

    auto menu = toolkit().makeMenu();
    auto about = toolkit().makeMenuItem(
        tr("menu.about"), [this] { openAboutPanel(); }, "");
    auto preferences = toolkit().makeMenuItem(
        tr("menu.preferences"), [this] { openPreferences(); }, ",");
    auto quit = toolkit().makeMenuItem(
        tr("menu.quit"), [] { application().terminate(); }, "q");
    menu->addItem(about);
    menu->addItem(preferences);
    menu->addItem(toolkit().separatorItem());
    menu->addItem(quit);
    item->setMenu(menu);

    statusItem = std::move(item);
    aboutMenuItem = std::move(about);
    preferencesMenuItem = std::move(preferences);
    quitMenuItem = std::move(quit);
    application().activateIgnoringOtherApps(true);
}

void AppController::updateStatusItem() {
    if (!statusItem) {
        return;
    }
    if (auto* button = statusItem->button()) {
        button->setToolTip(statusToolTip(currentSourceName_));
    }
}

void AppController::openWindow(std::shared_ptr<Window>& window, void (AppController::*builder)()) {
    if (!window) {
        (this->*builder)();
    }
    if (window) {
        window->makeKeyAndOrderFront();
    }
    application().activateIgnoringOtherApps(true);
}

void AppController::openAboutPanel() {
    openWindow(aboutWindow, &AppController::createAboutWindow);
}

void AppController::openPreferences() {
    openWindow(preferencesWindow, &AppController::createPreferencesWindow);
}

void AppController::openDiagnostics() {
    openWindow(diagnosticsWindow, &AppController::createDiagnosticsWindow);
}

void AppController::openDiagnosticsFromAbout() {
    openDiagnostics();
}

void AppController::refreshLocalizedUI() {
    application().setInterfaceLanguage(localizationCode(currentLanguage));
    retitle(aboutMenuItem, "menu.about");
    retitle(preferencesMenuItem, "menu.preferences");
    retitle(quitMenuItem, "menu.quit");
    updateStatusItem();
    // Preferences last, so the window where the language was changed ends up in front.
    rebuildWindow(*this, aboutWindow, &AppController::createAboutWindow, dropNoControls);
    rebuildWindow(*this, diagnosticsWindow, &AppController::createDiagnosticsWindow,
                  dropDiagnosticsControls);
    rebuildWindow(*this, preferencesWindow, &AppController::createPreferencesWindow,
                  dropPreferencesControls);
}

}  // namespace keyturn
