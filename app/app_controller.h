#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/option_types.h"
#include "platform/api/input_sources.h"
#include "platform/api/toolkit.h"
#include "support/diagnostics_view.h"
#include "support/line_marks.h"

namespace keyturn {

// The single owner of the user interface: the status item with its menu and the three
// windows with the controls other code updates. Windows are built on first opening, kept
// when closed, and rebuilt only when the interface language changes.
class AppController : public DiagnosticsView {
public:
    AppController();
    ~AppController() override;
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    std::shared_ptr<platform::ui::Image> loadAppIconImage();
    std::shared_ptr<platform::ui::Image> loadStatusBarIconImage();
    void setupAppUI();
    void refreshLocalizedUI();
    void updateStatusItem();

    // The current input source: read once and then followed through the service's notices;
    // each switch of ours also shows the note naming the source selected.
    void followCurrentInputSource();
    void currentInputSourceChanged(const std::optional<platform::InputSource>& source);
    void inputSourceSelected(const platform::InputSource& source);

    void openAboutPanel();
    void openPreferences();
    void openDiagnostics();
    void openDiagnosticsFromAbout();

    // About window.
    void createAboutWindow();

    // Preferences window.
    void createPreferencesWindow();
    void languagePopupChanged(platform::ui::Control& sender);
    void shiftPopupChanged(platform::ui::Control& sender);
    void key2PopupChanged(platform::ui::Control& sender);
    void applySelectedShiftOption(ShiftOption option);
    void applySelectedKey2Option(Key2Option option);
    void hotkeysEnabledCheckboxClicked(platform::ui::Control& sender);
    void orderInsensitiveCheckboxClicked(platform::ui::Control& sender);
    void chordAloneOnlyCheckboxClicked(platform::ui::Control& sender);
    void sourceIndicatorCheckboxClicked(platform::ui::Control& sender);
    void launchAtLoginCheckboxClicked(platform::ui::Control& sender);
    void closePreferences();
    void updatePreferencesUI();

    // Diagnostics window.
    void createDiagnosticsWindow();
    void appendDiagnosticLine(const std::string& line) override;
    void appendTypedKeyLine(const std::string& line) override;
    bool isDiagnosticsWindowOpen() const override;
    bool hasDiagnosticsWindow() const override;
    void updateDiagnosticsLabels(bool latched) override;
    void triggerInputSwitchTest();

    // The 27 references, in this order; all absent until filled.
    std::shared_ptr<platform::ui::StatusItem> statusItem;
    std::shared_ptr<platform::ui::Window> aboutWindow;
    std::shared_ptr<platform::ui::Window> preferencesWindow;
    std::shared_ptr<platform::ui::Window> diagnosticsWindow;
    std::shared_ptr<platform::ui::TextView> diagnosticTextView;
    std::shared_ptr<platform::ui::MenuItem> aboutMenuItem;
    std::shared_ptr<platform::ui::MenuItem> preferencesMenuItem;
    std::shared_ptr<platform::ui::MenuItem> quitMenuItem;
    std::shared_ptr<platform::ui::PopUpButton> languagePopupButton;
    std::shared_ptr<platform::ui::Label> currentShortcutLabel;
    std::shared_ptr<platform::ui::Label> leftShiftStatusLabel;
    std::shared_ptr<platform::ui::Label> rightShiftStatusLabel;
    std::shared_ptr<platform::ui::Label> leftControlStatusLabel;
    std::shared_ptr<platform::ui::Label> rightControlStatusLabel;
    std::shared_ptr<platform::ui::Label> leftCommandStatusLabel;
    std::shared_ptr<platform::ui::Label> rightCommandStatusLabel;
    std::shared_ptr<platform::ui::Label> leftOptionStatusLabel;
    std::shared_ptr<platform::ui::Label> rightOptionStatusLabel;
    std::shared_ptr<platform::ui::Label> comboStatusLabel;
    std::shared_ptr<platform::ui::PopUpButton> shiftPopupButton;
    std::shared_ptr<platform::ui::PopUpButton> key2PopupButton;
    std::shared_ptr<platform::ui::Checkbox> hotkeysEnabledCheckbox;
    std::shared_ptr<platform::ui::Checkbox> orderInsensitiveCheckbox;
    std::shared_ptr<platform::ui::Checkbox> chordAloneOnlyCheckbox;
    std::shared_ptr<platform::ui::Checkbox> sourceIndicatorCheckbox;
    std::shared_ptr<platform::ui::Checkbox> launchAtLoginCheckbox;
    std::shared_ptr<platform::ui::Note> sourceNote;

private:
    // The name of the current input source, as the tooltip's second line gives it.
    std::optional<std::string> currentSourceName_;

    // The Diagnostics log view keeps within the log's budget the same way: the lines it shows
    // after its note, and how many earlier ones it dropped.
    void dropOldestDiagnosticLines();
    std::size_t diagnosticLinesShown_ = 0;
    std::size_t diagnosticLinesDropped_ = 0;
    // Typed keys are shown only while the window is open: their lines go when it closes.
    void diagnosticsClosed();
    LineMarks diagnosticTypedKeyLines_;

    // Builds the window with builder when absent, shows it in front, activates the app.
    void openWindow(std::shared_ptr<platform::ui::Window>& window,
                    void (AppController::*builder)());
};

// The one controller, for the life of the process.
extern std::unique_ptr<AppController> appController;

}  // namespace keyturn
