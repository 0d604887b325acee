// The Diagnostics window: the configured combination, the live state of the eight modifier
// keys and the latch, a button that switches without the keyboard, and the running log.

#include <array>
#include <memory>
#include <string>

#include "app/app_controller.h"
#include "app/window_building.h"
#include "engine/engine_state.h"
#include "engine/option_types.h"
#include "support/app_language.h"
#include "support/log.h"
#include "switching/input_source_switching.h"

namespace keyturn {

namespace ui = platform::ui;

namespace {

using LabelProperty = std::shared_ptr<ui::Label> AppController::*;

// The eight key labels, in display order, with their text key and the flag they show.
struct KeyStatusLabel {
    LabelProperty label;
    const char* textKey;
    const bool* down;
};

const std::array<KeyStatusLabel, 8> keyStatusLabels{{
    {&AppController::leftShiftStatusLabel, "diagnostics.leftShift", &leftShiftDown},
    {&AppController::rightShiftStatusLabel, "diagnostics.rightShift", &rightShiftDown},
    {&AppController::leftControlStatusLabel, "diagnostics.leftControl", &leftControlDown},
    {&AppController::rightControlStatusLabel, "diagnostics.rightControl", &rightControlDown},
    {&AppController::leftCommandStatusLabel, "diagnostics.leftCommand", &leftCommandDown},
    {&AppController::rightCommandStatusLabel, "diagnostics.rightCommand", &rightCommandDown},
    {&AppController::leftOptionStatusLabel, "diagnostics.leftOption", &leftOptionDown},
    {&AppController::rightOptionStatusLabel, "diagnostics.rightOption", &rightOptionDown},
}};

std::string keyStateText(bool down) {
    return tr(down ? "state.pressed" : "state.notPressed");
}
std::string comboStateText(bool active) {
    return tr(active ? "combo.active" : "combo.inactive");
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        if (&line != &lines.front()) {
            text += '\n';
        }
        text += line;
    }
    return text;
}

}  // namespace

void AppController::createDiagnosticsWindow() {
    constexpr ui::Font titleFont{13, ui::FontWeight::medium};
    constexpr ui::Font bodyFont{12, ui::FontWeight::regular};
    auto [window, content] = makeWindowWithContentView(
        tr("diagnostics.title"), {500, 430},
        ui::kWindowStyleTitled | ui::kWindowStyleClosable | ui::kWindowStyleResizable);
    window->setLevel(ui::kWindowLevelFloating);
    window->setCollectionBehavior(ui::kCollectionCanJoinAllSpaces |
                                  ui::kCollectionFullScreenAuxiliary);
    window->setHidesOnDeactivate(false);
    window->setMovableByWindowBackground(true);

    // Wraps, as the hint below it does: some translations are longer than the window is wide.
    auto instructions =
        styled(toolkit().wrappingLabelWithString(tr("diagnostics.instructions")), titleFont);
    auto hint = styled(toolkit().wrappingLabelWithString(tr("diagnostics.inputMonitoringHint")),
                       bodyFont, ui::Color::secondaryLabel);
    addSubviews(*content, {instructions, hint});

    // Provisional texts; updateDiagnosticsLabels puts in the actual state below.
    auto shortcut = styled(
        toolkit().labelWithString(tr("diagnostics.currentShortcut", {shortcutDescription()})),
        bodyFont);
    std::array<std::shared_ptr<ui::Label>, keyStatusLabels.size()> keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = styled(
            toolkit().labelWithString(tr(keyStatusLabels[i].textKey, {tr("state.notPressed")})),
            bodyFont);
    }
    auto combo = styled(
        toolkit().labelWithString(tr("diagnostics.comboStatus", {tr("combo.inactive")})), bodyFont);
    addSubviews(*content, {shortcut, keys[0], keys[1], keys[2], keys[3], keys[4], keys[5], keys[6],
                           keys[7], combo});

    auto testButton = roundedButton(tr("diagnostics.testButton"),
                                    plainAction(*this, &AppController::triggerInputSwitchTest));
    auto logTitle = styled(toolkit().labelWithString(tr("diagnostics.logTitle")), titleFont);
    auto scrollView = toolkit().makeScrollView();
    scrollView->setHasVerticalScroller(true);
    scrollView->setBezelBorder(true);
    auto textView = toolkit().makeTextView();
    textView->setEditable(false);
    textView->setFont(bodyFont);
    textView->setBackgroundColor(ui::Color::textBackground);
    scrollView->setDocumentView(textView);
    addSubviews(*content, {testButton, logTitle, scrollView});

    ui::View& c = *content;
    const auto& [leftShift, rightShift, leftControl, rightControl, leftCommand, rightCommand,
                 leftOption, rightOption] = keys;
    toolkit().activateConstraints({
        instructions->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 16),
        instructions->trailingAnchor().constraintEqualToAnchor(c.trailingAnchor(), -16),
        instructions->topAnchor().constraintEqualToAnchor(c.topAnchor(), 16),

        hint->leadingAnchor().constraintEqualToAnchor(instructions->leadingAnchor()),
        hint->trailingAnchor().constraintEqualToAnchor(instructions->trailingAnchor()),
        hint->topAnchor().constraintEqualToAnchor(instructions->bottomAnchor(), 6),

        shortcut->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 24),
        shortcut->topAnchor().constraintEqualToAnchor(hint->bottomAnchor(), 12),

        leftShift->leadingAnchor().constraintEqualToAnchor(shortcut->leadingAnchor()),
        leftShift->topAnchor().constraintEqualToAnchor(shortcut->bottomAnchor(), 10),
        rightShift->leadingAnchor().constraintEqualToAnchor(shortcut->leadingAnchor()),
        rightShift->topAnchor().constraintEqualToAnchor(leftShift->bottomAnchor(), 8),

        leftControl->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 270),
        leftControl->topAnchor().constraintEqualToAnchor(shortcut->bottomAnchor(), 10),
        rightControl->leadingAnchor().constraintEqualToAnchor(leftControl->leadingAnchor()),
        rightControl->topAnchor().constraintEqualToAnchor(leftControl->bottomAnchor(), 8),
        leftCommand->leadingAnchor().constraintEqualToAnchor(leftControl->leadingAnchor()),
        leftCommand->topAnchor().constraintEqualToAnchor(rightControl->bottomAnchor(), 8),
        rightCommand->leadingAnchor().constraintEqualToAnchor(leftControl->leadingAnchor()),
        rightCommand->topAnchor().constraintEqualToAnchor(leftCommand->bottomAnchor(), 8),
        leftOption->leadingAnchor().constraintEqualToAnchor(leftControl->leadingAnchor()),
        leftOption->topAnchor().constraintEqualToAnchor(rightCommand->bottomAnchor(), 8),
        rightOption->leadingAnchor().constraintEqualToAnchor(leftControl->leadingAnchor()),
        rightOption->topAnchor().constraintEqualToAnchor(leftOption->bottomAnchor(), 8),

        combo->leadingAnchor().constraintEqualToAnchor(shortcut->leadingAnchor()),
        combo->topAnchor().constraintEqualToAnchor(rightOption->bottomAnchor(), 12),
        combo->topAnchor().constraintEqualToAnchor(rightShift->bottomAnchor(), 12).setPriority(750),

        testButton->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 24),
        testButton->topAnchor().constraintEqualToAnchor(combo->bottomAnchor(), 12),

        logTitle->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 16),
        logTitle->trailingAnchor().constraintEqualToAnchor(c.trailingAnchor(), -16),
        logTitle->topAnchor().constraintEqualToAnchor(testButton->bottomAnchor(), 14),

        scrollView->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 16),
        scrollView->trailingAnchor().constraintEqualToAnchor(c.trailingAnchor(), -16),
        scrollView->topAnchor().constraintEqualToAnchor(logTitle->bottomAnchor(), 8),
        scrollView->bottomAnchor().constraintEqualToAnchor(c.bottomAnchor(), -16),
    });

    window->setClosedHandler([this] { diagnosticsClosed(); });
    diagnosticsWindow = window;
    diagnosticTextView = textView;
    currentShortcutLabel = shortcut;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        this->*keyStatusLabels[i].label = keys[i];
    }
    comboStatusLabel = combo;
    updateDiagnosticsLabels(comboActive);

    diagnosticLinesShown_ = diagnosticLog.size();
    diagnosticLinesDropped_ = diagnosticLogDroppedLines;
    if (!diagnosticLog.empty()) {
        const std::string note = diagnosticLinesDropped_ > 0
                                     ? earlierLinesDroppedLine(diagnosticLinesDropped_) + "\n"
                                     : "";
        textView->setString(note + joinedLines(diagnosticLog));
        textView->scrollToEnd();
    }
    appendDiagnosticLine(logTr("log.diagnosticsStarted", {shortcutDescription()}));
}

// Appends instead of replacing the whole text, so the cost stays flat as the log grows.
void AppController::appendDiagnosticLine(const std::string& line) {
    if (!diagnosticTextView) {
        return;
    }
    diagnosticTextView->appendLine(line);
    if (++diagnosticLinesShown_ > kDiagnosticLogBudget) {
        dropOldestDiagnosticLines();
    }
}

void AppController::appendTypedKeyLine(const std::string& line) {
    if (!isDiagnosticsWindowOpen()) {
        return;
    }
    appendDiagnosticLine(line);
    diagnosticTypedKeyLines_.mark(diagnosticLinesDropped_ + diagnosticLinesShown_ - 1,
                                  diagnosticLinesDropped_);
}

bool AppController::hasDiagnosticsWindow() const {
    return diagnosticTextView != nullptr;
}

bool AppController::isDiagnosticsWindowOpen() const {
    return diagnosticsWindow && diagnosticsWindow->isVisible();
}

void AppController::diagnosticsClosed() {
    forgetTypedKeyLines();
    std::vector<std::size_t> lines = diagnosticTypedKeyLines_.take(diagnosticLinesDropped_);
    if (lines.empty() || !diagnosticTextView) {
        return;
    }
    const std::size_t noteLines = diagnosticLinesDropped_ > 0 ? 1 : 0;
    for (std::size_t& line : lines) {
        line += noteLines;
    }
    diagnosticTextView->removeLines(lines);
    diagnosticLinesShown_ -= lines.size();
}

// As the log does: the oldest tenth goes, and the note above the rest counts all dropped.
void AppController::dropOldestDiagnosticLines() {
    const std::size_t noteLines = diagnosticLinesDropped_ > 0 ? 1 : 0;
    diagnosticLinesShown_ -= kDiagnosticLogTrim;
    diagnosticLinesDropped_ += kDiagnosticLogTrim;
    diagnosticTextView->replaceFirstLines(noteLines + kDiagnosticLogTrim,
                                          earlierLinesDroppedLine(diagnosticLinesDropped_));
}

void AppController::updateDiagnosticsLabels(bool latched) {
    if (currentShortcutLabel) {
        currentShortcutLabel->setStringValue(
            tr("diagnostics.currentShortcut", {shortcutDescription()}));
    }
    for (const auto& key : keyStatusLabels) {
        if (const auto& label = this->*key.label) {
            label->setStringValue(tr(key.textKey, {keyStateText(*key.down)}));
        }
    }
    if (comboStatusLabel) {
        comboStatusLabel->setStringValue(tr("diagnostics.comboStatus", {comboStateText(latched)}));
    }
}

void AppController::triggerInputSwitchTest() {
    appendDiagnosticLine(logTr("log.manualTest"));
    requestInputSourceSwitch([] { return logTr("reason.diagnosticsButton"); }, "UI");
}

}  // namespace keyturn
