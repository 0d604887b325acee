// The Preferences window: interface language, the two keys of the combination, the three
// detection switches, the note of the source switched to and launch at login. Every change
// takes effect at once; there is no OK.

#include <algorithm>
#include <optional>
#include <string>

#include "app/app_controller.h"
#include "app/launch_at_login.h"
#include "app/window_building.h"
#include "engine/engine_state.h"
#include "engine/option_types.h"
#include "engine/state_log.h"
#include "platform/api/backend.h"
#include "support/app_language.h"
#include "support/settings_store.h"
#include "switching/input_source_switching.h"

namespace keyturn {

namespace ui = platform::ui;

namespace {

std::string titleKeyOf(AppLanguage language) {
    return language.titleKey();
}
std::string titleKeyOf(ShiftOption option) {
    return option.displayKey();
}
std::string titleKeyOf(Key2Option option) {
    return option.displayKey();
}

// A pop-up with one item per case, in case order, each carrying the case's raw value.
template <typename Enumeration>
std::shared_ptr<ui::PopUpButton> makeCasePopUp(ui::Action action) {
    auto popUp = toolkit().makePopUpButton();
    popUp->setAction(std::move(action));
    for (const Enumeration value : Enumeration::allCases()) {
        popUp->addItemWithTitle(tr(titleKeyOf(value)));
        popUp->setRepresentedObjectOfLastItem(value.rawValue());
    }
    return popUp;
}

// The case the sender's selected item stands for; none when there is no selected item or its
// represented object names no case.
template <typename Enumeration>
std::optional<Enumeration> selectedCase(ui::Control& sender) {
    auto* popUp = dynamic_cast<ui::PopUpButton*>(&sender);
    if (popUp == nullptr) {
        return std::nullopt;
    }
    const auto item = popUp->selectedItem();
    if (!item || !item->representedObject) {
        return std::nullopt;
    }
    return Enumeration::init(*item->representedObject);
}

template <typename Enumeration>
int caseIndex(Enumeration value) {
    const auto cases = Enumeration::allCases();
    return static_cast<int>(std::find(cases.begin(), cases.end(), value) - cases.begin());
}

template <typename Enumeration>
void selectCase(const std::shared_ptr<ui::PopUpButton>& popUp, Enumeration value) {
    if (popUp) {
        popUp->selectItemAtIndex(caseIndex(value));
    }
}

ui::ControlState stateOf(bool on) {
    return on ? ui::ControlState::on : ui::ControlState::off;
}

bool isChecked(ui::Control& sender) {
    auto* checkbox = dynamic_cast<ui::Checkbox*>(&sender);
    return checkbox != nullptr && checkbox->state() == ui::ControlState::on;
}

// Forgets the last state line, so the next one is written whatever the state.
void abandonComboAndLogState() {
    comboActive = false;
    lastDiagnosticState.reset();
    logStateIfChanged();
}

// The body shared by the two key choices: an option already in force only re-synchronises.
template <typename Option>
void applyKeyOption(AppController& controller, Option option, Option& global,
                    void (*save)(Option)) {
    if (option == global) {
        controller.updatePreferencesUI();
        return;
    }
    global = option;
    save(option);
    tellInputSourcesTheCombination();
    abandonComboAndLogState();
    controller.updatePreferencesUI();
    controller.updateStatusItem();
}

// The body shared by the three detection switches.
void applyDetectionSwitch(AppController& controller, ui::Control& sender, bool& global,
                          const std::string& settingsKey) {
    global = isChecked(sender);
    saveBoolSetting(global, settingsKey);
    abandonComboAndLogState();
    controller.updatePreferencesUI();
}

}  // namespace

void AppController::createPreferencesWindow() {
    constexpr ui::Font sectionFont{14, ui::FontWeight::medium};
    auto [window, content] = makeWindowWithContentView(
        tr("preferences.title"), {480, 120}, ui::kWindowStyleTitled | ui::kWindowStyleClosable);

    auto languageLabel = styled(toolkit().labelWithString(tr("preferences.language")), sectionFont);
    auto languagePopUp =
        makeCasePopUp<AppLanguage>(senderAction(*this, &AppController::languagePopupChanged));
    auto key1Label = styled(toolkit().labelWithString(tr("preferences.key1")), sectionFont);
    auto key2Label = styled(toolkit().labelWithString(tr("preferences.key2")), sectionFont);
    auto shiftPopUp =
        makeCasePopUp<ShiftOption>(senderAction(*this, &AppController::shiftPopupChanged));
    auto plusLabel = styled(toolkit().labelWithString("+"), {18, ui::FontWeight::semibold},
                            ui::Color::label, ui::TextAlignment::center);
    auto key2PopUp =
        makeCasePopUp<Key2Option>(senderAction(*this, &AppController::key2PopupChanged));
    auto hotkeysCheckbox = toolkit().checkboxWithTitle(
        tr("preferences.enableHotkeys"),
        senderAction(*this, &AppController::hotkeysEnabledCheckboxClicked));
    auto orderCheckbox = toolkit().checkboxWithTitle(
        tr("preferences.orderInsensitive"),
        senderAction(*this, &AppController::orderInsensitiveCheckboxClicked));
    auto aloneCheckbox = toolkit().checkboxWithTitle(
        tr("preferences.chordAloneOnly"),
        senderAction(*this, &AppController::chordAloneOnlyCheckboxClicked));
    auto indicatorCheckbox = toolkit().checkboxWithTitle(
        tr("preferences.sourceIndicator"),
        senderAction(*this, &AppController::sourceIndicatorCheckboxClicked));
    auto loginCheckbox = toolkit().checkboxWithTitle(
        tr("preferences.launchAtLogin"),
        senderAction(*this, &AppController::launchAtLoginCheckboxClicked));
    auto hint = styled(toolkit().wrappingLabelWithString(tr("preferences.inputMonitoringHint")),
                       {12, ui::FontWeight::regular}, ui::Color::secondaryLabel);
    auto closeButton =
        roundedButton(tr("common.close"), plainAction(*this, &AppController::closePreferences));
    closeButton->setKeyEquivalent("\r");
    addSubviews(*content, {languageLabel, languagePopUp, key1Label, key2Label, shiftPopUp,
                           plusLabel, key2PopUp, hotkeysCheckbox, orderCheckbox, aloneCheckbox,
                           indicatorCheckbox, loginCheckbox, hint, closeButton});
    languagePopupButton = languagePopUp;
    shiftPopupButton = shiftPopUp;
    key2PopupButton = key2PopUp;
    hotkeysEnabledCheckbox = hotkeysCheckbox;
    orderInsensitiveCheckbox = orderCheckbox;
    chordAloneOnlyCheckbox = aloneCheckbox;
    sourceIndicatorCheckbox = indicatorCheckbox;
    launchAtLoginCheckbox = loginCheckbox;

    ui::View& c = *content;
    toolkit().activateConstraints({
        languageLabel->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 20),
        languageLabel->topAnchor().constraintEqualToAnchor(c.topAnchor(), 22),

        languagePopUp->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 20),
        languagePopUp->topAnchor().constraintEqualToAnchor(languageLabel->bottomAnchor(), 6),
        languagePopUp->widthAnchor().constraintEqualToConstant(150),

        key1Label->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 20),
        key1Label->topAnchor().constraintEqualToAnchor(languagePopUp->bottomAnchor(), 18),

        key2Label->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 270),
        key2Label->centerYAnchor().constraintEqualToAnchor(key1Label->centerYAnchor()),

        shiftPopUp->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 20),
        shiftPopUp->topAnchor().constraintEqualToAnchor(key1Label->bottomAnchor(), 6),
        shiftPopUp->widthAnchor().constraintEqualToConstant(150),

        plusLabel->centerXAnchor().constraintEqualToAnchor(c.centerXAnchor()),
        plusLabel->centerYAnchor().constraintEqualToAnchor(shiftPopUp->centerYAnchor()),
        plusLabel->widthAnchor().constraintEqualToConstant(20),

        key2PopUp->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 270),
        key2PopUp->topAnchor().constraintEqualToAnchor(key2Label->bottomAnchor(), 6),
        key2PopUp->widthAnchor().constraintEqualToConstant(180),

        // The check boxes end where the hint does, so a long title wraps inside the window.
        hotkeysCheckbox->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 20),
        hotkeysCheckbox->trailingAnchor().constraintEqualToAnchor(c.trailingAnchor(), -20),
        hotkeysCheckbox->topAnchor().constraintEqualToAnchor(key2PopUp->bottomAnchor(), 18),

        orderCheckbox->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 20),
        orderCheckbox->trailingAnchor().constraintEqualToAnchor(c.trailingAnchor(), -20),
        orderCheckbox->topAnchor().constraintEqualToAnchor(hotkeysCheckbox->bottomAnchor(), 12),

        aloneCheckbox->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 20),
        aloneCheckbox->trailingAnchor().constraintEqualToAnchor(c.trailingAnchor(), -20),
        aloneCheckbox->topAnchor().constraintEqualToAnchor(orderCheckbox->bottomAnchor(), 12),

        indicatorCheckbox->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 20),
        indicatorCheckbox->trailingAnchor().constraintEqualToAnchor(c.trailingAnchor(), -20),
        indicatorCheckbox->topAnchor().constraintEqualToAnchor(aloneCheckbox->bottomAnchor(), 12),

        loginCheckbox->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 20),
        loginCheckbox->trailingAnchor().constraintEqualToAnchor(c.trailingAnchor(), -20),
        loginCheckbox->topAnchor().constraintEqualToAnchor(indicatorCheckbox->bottomAnchor(), 12),

        hint->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 20),
        hint->trailingAnchor().constraintEqualToAnchor(c.trailingAnchor(), -20),
        hint->topAnchor().constraintEqualToAnchor(loginCheckbox->bottomAnchor(), 14),

        closeButton->trailingAnchor().constraintEqualToAnchor(c.trailingAnchor(), -20),
        closeButton->topAnchor().constraintEqualToAnchor(hint->bottomAnchor(), 16),
        closeButton->bottomAnchor().constraintEqualToAnchor(c.bottomAnchor(), -20),
    });

    content->layoutSubtreeIfNeeded();
    window->setContentSize({480, content->fittingSize().height});
    window->center();
    preferencesWindow = window;
    updatePreferencesUI();
}

void AppController::languagePopupChanged(ui::Control& sender) {
    const auto language = selectedCase<AppLanguage>(sender);
    if (!language) {
        return;
    }
    if (*language == currentLanguage) {
        updatePreferencesUI();
        return;
    }
    currentLanguage = *language;
    saveAppLanguage(*language);
    // The rebuild destroys this pop-up, which is still delivering the user's choice: it waits
    // until the event has been handled.
    platform::backend().mainQueue->async([] {
        if (appController) {
            appController->refreshLocalizedUI();
        }
    });
}

void AppController::shiftPopupChanged(ui::Control& sender) {
    if (const auto option = selectedCase<ShiftOption>(sender)) {
        applySelectedShiftOption(*option);
    }
}

void AppController::key2PopupChanged(ui::Control& sender) {
    if (const auto option = selectedCase<Key2Option>(sender)) {
        applySelectedKey2Option(*option);
    }
}

void AppController::applySelectedShiftOption(ShiftOption option) {
    applyKeyOption(*this, option, selectedShiftOption, &saveSelectedShiftOption);
}

void AppController::applySelectedKey2Option(Key2Option option) {
    applyKeyOption(*this, option, selectedKey2Option, &saveSelectedKey2Option);
}

void AppController::hotkeysEnabledCheckboxClicked(ui::Control& sender) {
    applyDetectionSwitch(*this, sender, hotkeysEnabled, hotkeysEnabledSettingsKey);
}

void AppController::orderInsensitiveCheckboxClicked(ui::Control& sender) {
    applyDetectionSwitch(*this, sender, orderInsensitiveEnabled, orderInsensitiveSettingsKey);
}

void AppController::chordAloneOnlyCheckboxClicked(ui::Control& sender) {
    applyDetectionSwitch(*this, sender, chordAloneOnlyEnabled, chordAloneOnlySettingsKey);
}

// Only what is shown after a switch changes: no combination in progress is touched.
void AppController::sourceIndicatorCheckboxClicked(ui::Control& sender) {
    sourceIndicatorEnabled = isChecked(sender);
    saveBoolSetting(sourceIndicatorEnabled, sourceIndicatorSettingsKey);
}

void AppController::launchAtLoginCheckboxClicked(ui::Control& sender) {
    const bool enabled = isChecked(sender);
    saveBoolSetting(enabled, launchAtLoginSettingsKey);
    setLaunchAtLoginEnabled(enabled);
    updatePreferencesUI();
}

void AppController::closePreferences() {
    if (preferencesWindow) {
        preferencesWindow->close();
    }
}

void AppController::updatePreferencesUI() {
    selectCase(languagePopupButton, currentLanguage);
    selectCase(shiftPopupButton, selectedShiftOption);
    selectCase(key2PopupButton, selectedKey2Option);
    for (const auto& popUp : {shiftPopupButton, key2PopupButton}) {
        if (popUp) {
            popUp->setEnabled(hotkeysEnabled);
        }
    }
    if (hotkeysEnabledCheckbox) {
        hotkeysEnabledCheckbox->setState(stateOf(hotkeysEnabled));
    }
    if (orderInsensitiveCheckbox) {
        orderInsensitiveCheckbox->setState(stateOf(orderInsensitiveEnabled));
        orderInsensitiveCheckbox->setEnabled(hotkeysEnabled);
    }
    if (chordAloneOnlyCheckbox) {
        // Press mode switches before any other key can come, so the choice means nothing there.
        chordAloneOnlyCheckbox->setState(stateOf(chordAloneOnlyEnabled));
        chordAloneOnlyCheckbox->setEnabled(hotkeysEnabled && !orderInsensitiveEnabled);
    }
    if (sourceIndicatorCheckbox) {
        sourceIndicatorCheckbox->setState(stateOf(sourceIndicatorEnabled));
    }
    const bool launchAtLogin = loadHotkeysEnabled(launchAtLoginSettingsKey);
    if (!launchAtLoginCheckbox) {
        return;
    }
    launchAtLoginCheckbox->setState(stateOf(launchAtLogin));
    const bool inAppBundle = isRunningFromAppBundle();
    launchAtLoginCheckbox->setEnabled(inAppBundle);
    launchAtLoginCheckbox->setToolTip(inAppBundle ? tr("tooltip.launchAtLoginEnabled")
                                                  : tr("tooltip.launchAtLoginRequiresApp"));
}

}  // namespace keyturn
