/*
 * Checks the diagnostics window: its log text, the labels that follow the keys, the Test button
 * and the layout. Events enter through handleFlagsChanged() or eventTapCallback(), and logged
 * lines reach the window only when the main queue is served, so tests call serveMainQueue() before
 * they read the text. The log, its count of dropped lines and the key states are globals shared
 * with the engine. They are set before the window is opened when a test is about what it shows at
 * first, and tests that fill the log reset it at the end.
 */
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_controller.h"
#include "engine/combination_detector.h"
#include "engine/engine_state.h"
#include "engine/event_capture.h"
#include "platform/api/keyboard_events.h"
#include "platform/linux/qt/qt_text.h"
#include "support/log.h"
#include "ui_test_fixture.h"

namespace keyturn::testing {
namespace {

using LabelProperty = std::shared_ptr<ui::Label> AppController::*;

// Holds for the default selection only; another shift or second key would change the words after
// the colon.
constexpr const char* kStartLine = "Diagnostics started: Any Shift + Any Control";

class DiagnosticsWindowTest : public UiTest {
protected:
    void openDiagnostics() {
        controller->openDiagnostics();
        ASSERT_TRUE(controller->diagnosticsWindow);
    }

    // The text as the window shows it, in contrast to joinedLog(), which is the stored log. The
    // start line is in the first and not in the second.
    std::string logText() { return textView().string(); }
    static std::string joinedLog() {
        std::string text;
        for (const std::string& line : diagnosticLog) {
            text += (text.empty() ? "" : "\n") + line;
        }
        return text;
    }
    // The cast to a reference throws when the view is of another type. The window has to have been
    // opened before, as the pointer is dereferenced.
    platform::qt::QtTextView& textView() {
        return dynamic_cast<platform::qt::QtTextView&>(*controller->diagnosticTextView);
    }

    // Looks the label up through the controller on each call, so it reads the label the controller
    // holds now.
    std::string text(LabelProperty label) { return textOf(*(controller->*label)); }

    // One flags-changed event, as the event tap would deliver it, 50 ms after the last.
    // A key event as the event loop delivers it: handled, then the main queue served, which
    // brings the window up to date.
    void flagsChanged(std::uint64_t flags, std::int64_t keyCode) {
        platform.clock.advanceMilliseconds(50);
        handleFlagsChanged(flags, keyCode, "EventTap");
        serveMainQueue();
    }

    // A letter pressed and released, as the event tap delivers them.
    static void typeLetter(std::int64_t keyCode) {
        // The main queue is not served here, so a test can close the window while these lines are
        // still waiting.
        const platform::TapEvent event{.keyCode = keyCode, .flags = 0};
        eventTapCallback(platform::kEventTypeKeyDown, &event);
        eventTapCallback(platform::kEventTypeKeyUp, &event);
    }

    static std::vector<std::string> linesNamingKeys(const std::string& text) {
        std::vector<std::string> found;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            // The space belongs to the prefix: it takes "Key down 2" and "Key up 2" and leaves out
            // the "State: " lines of the modifiers.
            if (line.starts_with("Key ")) {
                found.push_back(line);
            }
        }
        return found;
    }
};

TEST_F(DiagnosticsWindowTest, ShowsTheStoredLogThenItsStartLine) {
    struct Case {
        std::vector<std::string> stored;
        std::size_t dropped;
        std::string shown;
    };
    const Case cases[] = {
        {{}, 0, kStartLine},
        {{"first", "", "third"}, 0, std::string("first\n\nthird\n") + kStartLine},
        {{"kept"}, 1000, earlierLinesDroppedLine(1000) + "\nkept\n" + kStartLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // An existing window would be shown again with its old text, so each case needs one built
        // from the log set below.
        discard(controller->diagnosticsWindow);
        diagnosticLog = c.stored;
        diagnosticLogDroppedLines = c.dropped;

        openDiagnostics();

        EXPECT_EQ(logText(), c.shown);
        // The start line is written to the window alone and must not find its way into the stored
        // log.
        EXPECT_EQ(diagnosticLog, c.stored);
        EXPECT_TRUE(textView().isEndVisible());
    }
    // The log is global, and what the last case stored would otherwise be there for the next test.
    resetDiagnosticLog();
}

// The window keeps within the log's budget as the log does, its own lines included: the
// oldest tenth goes when one line more arrives, and the note above the rest counts them all.
TEST_F(DiagnosticsWindowTest, KeepsTheMostRecentLinesWithinTheLogBudgetBelowOneNote) {
    // One line short of the budget, since the start line takes the last place. The window is then
    // exactly full and nothing has been dropped yet.
    for (std::size_t i = 0; i + 1 < kDiagnosticLogBudget; ++i) {
        diagnosticLog.push_back("old " + std::to_string(i));
    }
    diagnosticLogDroppedLines = 500;
    openDiagnostics();
    // rfind() with position 0 looks at the very beginning only, so this asks whether the text
    // starts with the note and the first old line.
    ASSERT_EQ(logText().rfind(earlierLinesDroppedLine(500) + "\nold 0\n", 0), 0U);

    logDebug("new");
    serveMainQueue();

    const std::string text = logText();
    // The trimmed lines are "old 0" up to one below kDiagnosticLogTrim, so the first one left
    // bears that number. The note adds them to the 500 dropped earlier instead of starting a
    // second count.
    EXPECT_EQ(text.rfind(earlierLinesDroppedLine(500 + kDiagnosticLogTrim) + "\nold " +
                             std::to_string(kDiagnosticLogTrim) + "\n",
                         0),
              0U);
    // With a budget of 100 and a trim of 10, for example, 99 old lines, the start line and the new
    // one make 101. Less 10 and with the note that is 92 lines, so 91 line breaks.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              static_cast<long>(kDiagnosticLogBudget - kDiagnosticLogTrim + 1));
    EXPECT_TRUE(text.ends_with(std::string(kStartLine) + "\nnew"));
    resetDiagnosticLog();
}

// Typed keys are logged and shown only while the window is open: Escape closes it and takes
// their lines out of the log and the window, also one still on its way to the window, while
// the lines of modifiers stay.
TEST_F(DiagnosticsWindowTest, TypedKeysAreShownOnlyWhileOpenAndGoWhenItCloses) {
    typeLetter(1);
    serveMainQueue();
    EXPECT_TRUE(linesNamingKeys(joinedLog()).empty()) << "never opened";

    openDiagnostics();
    typeLetter(2);
    flagsChanged(platform::kFlagShift | platform::kFlagLeftShift, platform::kKeyCodeLeftShift);
    flagsChanged(0, platform::kKeyCodeLeftShift);
    serveMainQueue();
    const std::vector<std::string> typed{"Key down 2", "Key up 2"};
    EXPECT_EQ(linesNamingKeys(joinedLog()), typed);
    EXPECT_EQ(linesNamingKeys(logText()), typed);
    typeLetter(3);  // still queued for the window when it closes

    auto* window = widgetOf(*controller->diagnosticsWindow);
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_FALSE(window->isVisible());
    // Serves what was queued before the closing: the lines of key 3 must not turn up in the window
    // now.
    serveMainQueue();
    typeLetter(4);
    serveMainQueue();

    EXPECT_TRUE(linesNamingKeys(joinedLog()).empty());
    EXPECT_TRUE(linesNamingKeys(logText()).empty());
    // The press and the release of the left shift, logged between the typed keys, have to survive
    // the removal.
    EXPECT_EQ(countOfLinesStartingWith("State: "), 2U);
    // Compares the whole text, so a line lost or left over in only one of the two places is
    // noticed.
    EXPECT_EQ(logText(), std::string(kStartLine) + "\n" + joinedLog());

    // Opening again turns the logging of typed keys back on, and no earlier key comes back with
    // it.
    controller->openDiagnostics();
    typeLetter(5);
    serveMainQueue();
    EXPECT_EQ(linesNamingKeys(logText()), (std::vector<std::string>{"Key down 5", "Key up 5"}));
}

// Past the budget the window drops its oldest lines below a note; closing it still takes out
// exactly the typed keys, wherever they are, and the rest stays in order.
TEST_F(DiagnosticsWindowTest, TypedKeysGoWhenItClosesAlsoAfterTheOldestLinesWent) {
    openDiagnostics();
    // Each round logs one plain line and one letter with its press and release, so the lines far
    // exceed the budget and typed keys lie between those that are left.
    for (std::size_t i = 0; i < kDiagnosticLogBudget; ++i) {
        logDebug("line " + std::to_string(i));
        typeLetter(static_cast<std::int64_t>(i));
    }
    serveMainQueue();
    const std::string before = logText();
    ASSERT_FALSE(before.starts_with(kStartLine)) << "the oldest lines went";
    // The expected text is taken from the window itself, minus the key lines, so the test need not
    // know which lines were dropped.
    std::string untyped;
    std::istringstream lines(before);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("Key ")) {
            untyped += (untyped.empty() ? "" : "\n") + line;
        }
    }

    controller->diagnosticsWindow->close();

    EXPECT_EQ(logText(), untyped);
    // Makes sure that plain lines were left at all, as two empty texts would also be equal.
    EXPECT_TRUE(untyped.ends_with("\nline " + std::to_string(kDiagnosticLogBudget - 1)));
    resetDiagnosticLog();
}

TEST_F(DiagnosticsWindowTest, LinesLoggedLaterArriveThroughTheMainQueueAlsoWhileHidden) {
    openDiagnostics();
    controller->diagnosticsWindow->close();

    logDebug("while hidden");
    // Logging alone does not change the window; the line waits in the main queue until it is
    // served.
    EXPECT_EQ(logText(), kStartLine);
    serveMainQueue();

    EXPECT_EQ(logText(), std::string(kStartLine) + "\nwhile hidden");
    controller->openDiagnostics();
    // The line came while the window was hidden, so opening it again has to scroll down to it.
    EXPECT_TRUE(textView().isEndVisible());
}

struct KeyCase {
    const char* name;
    std::int64_t keyCode;
    // The modifier's general flag together with the one for its side. The side is what tells the
    // left label from the right.
    std::uint64_t flags;
    LabelProperty label;
    const char* pressedText;
};

class KeyLabel : public DiagnosticsWindowTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyLabel, FollowsItsKeyAtOnceAndNoOtherLabelChanges) {
    openDiagnostics();
    const std::vector<LabelProperty> all{
        &AppController::leftShiftStatusLabel,   &AppController::rightShiftStatusLabel,
        &AppController::leftControlStatusLabel, &AppController::rightControlStatusLabel,
        &AppController::leftCommandStatusLabel, &AppController::rightCommandStatusLabel,
        &AppController::leftOptionStatusLabel,  &AppController::rightOptionStatusLabel,
    };
    // Noted before the event, so that the seven other labels can be compared with what they really
    // showed.
    std::vector<std::string> before;
    for (const auto label : all) {
        before.push_back(text(label));
    }
    // Read from the window and not listed in the case: after the release the label has to return
    // to just this text.
    const std::string releasedText = text(GetParam().label);

    flagsChanged(GetParam().flags, GetParam().keyCode);

    EXPECT_EQ(text(GetParam().label), GetParam().pressedText);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] != GetParam().label) {
            EXPECT_EQ(text(all[i]), before[i]) << i;
        }
    }
    // No flags left with the same key code means that the key was released.
    flagsChanged(0, GetParam().keyCode);
    EXPECT_EQ(text(GetParam().label), releasedText);
}

INSTANTIATE_TEST_SUITE_P(
    Diagnostics, KeyLabel,
    ::testing::Values(KeyCase{"leftShift", platform::kKeyCodeLeftShift,
                              platform::kFlagShift | platform::kFlagLeftShift,
                              &AppController::leftShiftStatusLabel, "LShift: down"},
                      KeyCase{"rightShift", platform::kKeyCodeRightShift,
                              platform::kFlagShift | platform::kFlagRightShift,
                              &AppController::rightShiftStatusLabel, "RShift: down"},
                      KeyCase{"leftControl", platform::kKeyCodeLeftControl,
                              platform::kFlagControl | platform::kFlagLeftControl,
                              &AppController::leftControlStatusLabel, "LControl: down"},
                      KeyCase{"rightControl", platform::kKeyCodeRightControl,
                              platform::kFlagControl | platform::kFlagRightControl,
                              &AppController::rightControlStatusLabel, "RControl: down"},
                      KeyCase{"leftCommand", platform::kKeyCodeLeftCommand,
                              platform::kFlagCommand | platform::kFlagLeftCommand,
                              &AppController::leftCommandStatusLabel, "LCommand: down"},
                      KeyCase{"rightCommand", platform::kKeyCodeRightCommand,
                              platform::kFlagCommand | platform::kFlagRightCommand,
                              &AppController::rightCommandStatusLabel, "RCommand: down"},
                      KeyCase{"leftOption", platform::kKeyCodeLeftOption,
                              platform::kFlagOption | platform::kFlagLeftOption,
                              &AppController::leftOptionStatusLabel, "LOption: down"},
                      KeyCase{"rightOption", platform::kKeyCodeRightOption,
                              platform::kFlagOption | platform::kFlagRightOption,
                              &AppController::rightOptionStatusLabel, "ROption: down"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiagnosticsWindowTest, ShowsTheActualStateWhenBuiltNotTheProvisionalOne) {
    // Set directly, without any event, so the labels can have these values only from the building
    // of the window.
    leftShiftDown = true;
    comboActive = true;
    selectedKey2Option = Key2Option::optionRight;

    openDiagnostics();

    EXPECT_EQ(text(&AppController::currentShortcutLabel), "Shortcut: Any Shift + Right Option");
    EXPECT_EQ(text(&AppController::leftShiftStatusLabel), "LShift: down");
    EXPECT_EQ(text(&AppController::rightShiftStatusLabel), "RShift: up");
    EXPECT_EQ(text(&AppController::comboStatusLabel), "Combo: latched");
}

TEST_F(DiagnosticsWindowTest, ShowsTheLatchOnlyFromTheNextStateChange) {
    orderInsensitiveEnabled = false;
    openDiagnostics();
    struct Step {
        std::uint64_t flags;
        std::int64_t keyCode;
        bool latched;
        const char* shown;
    };
    constexpr std::uint64_t kShiftHeld = platform::kFlagShift | platform::kFlagLeftShift;
    // The label shows the latch as it was before the event. comboActive goes false, true, false,
    // false, while the label goes idle, idle, latched, idle, one step behind. The third step is
    // the telling one: the latch is already gone and the label first shows it.
    const Step steps[] = {
        {kShiftHeld, platform::kKeyCodeLeftShift, false, "Combo: idle"},
        {kShiftHeld | platform::kFlagControl | platform::kFlagLeftControl,
         platform::kKeyCodeLeftControl, true, "Combo: idle"},
        {kShiftHeld, platform::kKeyCodeLeftControl, false, "Combo: latched"},
        {0, platform::kKeyCodeLeftShift, false, "Combo: idle"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keyCode);
        flagsChanged(step.flags, step.keyCode);
        EXPECT_EQ(comboActive, step.latched);
        EXPECT_EQ(text(&AppController::comboStatusLabel), step.shown);
    }
}

TEST_F(DiagnosticsWindowTest, TheTestButtonLineIsInTheWindowOnlyAndTheSwitchIsRequested) {
    openDiagnostics();
    auto* button = buttonTitled(*controller->diagnosticsWindow, "Test");
    ASSERT_TRUE(button);

    QTest::mouseClick(button, Qt::LeftButton);

    // Read before the main queue is served: the button writes its own line straight into the
    // window, and the line of the request is not there yet.
    EXPECT_EQ(logText(), std::string(kStartLine) + "\nManual test");
    EXPECT_EQ(std::count(diagnosticLog.begin(), diagnosticLog.end(), "Manual test"), 0);
    serveMainQueue();
    // The request, unlike the button's own line, is logged in the usual way, so it is in the log
    // once and reaches the window through the queue.
    EXPECT_EQ(std::count(diagnosticLog.begin(), diagnosticLog.end(), "Request: UI button"), 1);
    EXPECT_NE(logText().find("\nRequest: UI button"), std::string::npos);
}

TEST_F(DiagnosticsWindowTest, FloatsOnEveryDesktopAndItsLogAreaTakesTheRemainingHeight) {
    openDiagnostics();
    auto& window = dynamic_cast<platform::qt::QtWindow&>(*controller->diagnosticsWindow);
    const Qt::WindowFlags flags = window.widget()->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint) << "resizable";
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint) << "floating";
    EXPECT_EQ(window.collectionBehavior(), 0x101u);
    EXPECT_FALSE(window.hidesOnDeactivate());
    EXPECT_TRUE(window.isMovableByWindowBackground());

    const auto content = window.contentRect();
    EXPECT_NEAR(content.width, 500, 1);
    EXPECT_NEAR(content.height, 430, 1);
    const auto combo = frameOf(*controller->comboStatusLabel);
    const auto rightOption = frameOf(*controller->rightOptionStatusLabel);
    EXPECT_NEAR(combo.y, rightOption.y + rightOption.height + 12, 1);

    // The parent of the text edit is measured, as that is the widget which the layout places in
    // the window.
    auto& logArea = *widgetOf(window)->findChild<QPlainTextEdit*>()->parentWidget();
    const auto before = logArea.geometry();
    // QRect::bottom() is one less than the lower edge, hence the added 1. The log area ends 16
    // above the bottom of the content.
    EXPECT_NEAR(before.bottom() + 1, content.height - 16, 1);
    window.setContentSize({600, 530});
    // Geometry is read right away, without the event loop running in between, so the pending
    // layout has to be carried out here.
    window.contentView()->layoutSubtreeIfNeeded();
    const auto after = logArea.geometry();
    // The content grows from 500 by 430 to 600 by 530. The log area has to take all 100 in both
    // directions, while the labels above it stay where they are.
    EXPECT_NEAR(after.width(), before.width() + 100, 1);
    EXPECT_NEAR(after.height(), before.height() + 100, 1);
    EXPECT_NEAR(frameOf(*controller->comboStatusLabel).y, combo.y, 1);
}

}  // namespace
}  // namespace keyturn::testing
