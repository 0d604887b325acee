// The three windows with the shipped strings tables, in every interface language: every control
// inside its window, none over another, every text shown whole, four lines of log at least
// (tall Chinese, Japanese and Korean fonts leave it little of the 430 points). The gallery case
// photographs them for a person to look at (scripts/screenshots.sh runs it under Xvfb).

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextLayout>
#include <QWindow>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_controller.h"
#include "engine/engine_state.h"
#include "platform/linux/qt/qt_view.h"
#include "platform/linux/qt/qt_window.h"
#include "support/app_language.h"
#include "support/log.h"
#include "ui_test_fixture.h"

namespace keyturn::testing {
namespace {

using WindowProperty = std::shared_ptr<ui::Window> AppController::*;

struct WindowCase {
    const char* name;
    void (AppController::*open)();
    WindowProperty window;
};

const WindowCase kPreferences{"Preferences", &AppController::openPreferences,
                              &AppController::preferencesWindow};
const WindowCase kDiagnostics{"Diagnostics", &AppController::openDiagnostics,
                              &AppController::diagnosticsWindow};
const WindowCase kAbout{"About", &AppController::openAboutPanel, &AppController::aboutWindow};
const WindowCase kWindows[] = {kPreferences, kDiagnostics, kAbout};

// Every language of the Preferences window's pop-up that has a table of its own.
const std::vector<AppLanguage::Case> kLanguages = [] {
    std::vector<AppLanguage::Case> tabled;
    for (const AppLanguage language : AppLanguage::allCases()) {
        if (language != AppLanguage::system) {
            tabled.push_back(language);
        }
    }
    return tabled;
}();

std::string fileContent(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The widget the window's controls sit in.
QWidget* contentOf(const ui::Window& window) {
    return widgetOf(*dynamic_cast<const platform::qt::QtWindow&>(window).contentView());
}

// The shipped tables and icon, run from an application bundle, a log with a few lines and left
// Shift held, so every window shows what it shows in use.
class ShippedWindowTest : public UiTest {
protected:
    ShippedWindowTest() {
        const std::string resources = KEYTURN_SOURCE_DIR "/Resources";
        for (const AppLanguage language : kLanguages) {
            const std::string table = "/" + language.rawValue() + ".lproj/Localizable.strings";
            platform.files.write(kResources + table, fileContent(resources + table));
        }
        // The icon is read from disk by Qt: found under the working directory's Resources.
        platform.files.currentDirectory = KEYTURN_SOURCE_DIR;
        platform.bundles.main.path = "/opt/OrvaneKeyturn.app";
        platform.bundles.main.info["CFBundleShortVersionString"] = "1.0";
        diagnosticLog = {logTr("log.appStarted", {shortcutDescription()}),
                         logTr("log.eventTapStarted"), logTr("log.globalMonitorStarted")};
        leftShiftDown = true;
    }

    ui::Window& open(const WindowCase& window, AppLanguage language) {
        currentLanguage = language;
        AppController& c = *controller;
        (c.*window.open)();
        return *(c.*window.window);
    }
};

class ShippedWindow
    : public ShippedWindowTest,
      public ::testing::WithParamInterface<std::tuple<WindowCase, AppLanguage::Case>> {};

// A pop-up shows its selected item in its frame; its list opens as wide as its widest item.
void expectPopUpShownWhole(QComboBox& popUp) {
    QStyleOptionComboBox option;
    option.initFrom(&popUp);
    option.currentText = popUp.currentText();
    const QSize text(popUp.fontMetrics().horizontalAdvance(popUp.currentText()),
                     popUp.fontMetrics().height());
    const QSize selected =
        popUp.style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, &popUp);
    EXPECT_GE(popUp.width(), selected.width());
    EXPECT_GE(popUp.height(), popUp.sizeHint().height());
    popUp.showPopup();
    EXPECT_GE(popUp.view()->width(), popUp.view()->sizeHintForColumn(0));
    popUp.hidePopup();
}

// A control whose natural size is larger than its frame is cut off on screen; a log that
// shows fewer than four lines is of little use.
void expectShownWhole(QWidget& control) {
    if (const auto* log = control.findChild<QPlainTextEdit*>()) {
        EXPECT_GE(log->viewport()->height(), 4 * log->fontMetrics().lineSpacing());
        return;
    }
    if (auto* popUp = qobject_cast<QComboBox*>(&control)) {
        expectPopUpShownWhole(*popUp);
        return;
    }
    const QRect frame = control.geometry();
    const auto* label = qobject_cast<QLabel*>(&control);
    if (label != nullptr && label->wordWrap()) {
        EXPECT_GE(frame.height(), label->heightForWidth(frame.width()));
        return;
    }
    if (label == nullptr && qobject_cast<QAbstractButton*>(&control) == nullptr) {
        return;
    }
    if (label != nullptr && label->text().isEmpty()) {
        return;
    }
    EXPECT_GE(frame.width(), control.sizeHint().width());
    EXPECT_GE(frame.height(), control.sizeHint().height());
}

TEST_P(ShippedWindow, ShowsEveryControlWholeInsideTheWindowAndApart) {
    const auto& [windowCase, language] = GetParam();
    auto& window = open(windowCase, language);
    QWidget* content = contentOf(window);
    QApplication::processEvents();

    const auto controls = content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(controls.isEmpty());
    for (qsizetype i = 0; i < controls.size(); ++i) {
        QWidget& control = *controls[i];
        SCOPED_TRACE(control.metaObject()->className() + std::string(" ") +
                     control.property("text").toString().toStdString());
        EXPECT_TRUE(content->rect().contains(control.geometry()));
        expectShownWhole(control);
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            EXPECT_FALSE(control.geometry().intersects(controls[j]->geometry()))
                << controls[j]->metaObject()->className() << " "
                << controls[j]->property("text").toString().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ShippedWindow,
                         ::testing::Combine(::testing::ValuesIn(kWindows),
                                            ::testing::ValuesIn(kLanguages)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + std::string("_") +
                                    AppLanguage(std::get<1>(info.param)).rawValue().substr(0, 2);
                         });

class DiagnosticsInLanguage : public ShippedWindowTest,
                              public ::testing::WithParamInterface<AppLanguage::Case> {};

// It keeps the size it was made with, 500 x 430, unless its log would then show fewer than
// four lines.
TEST_P(DiagnosticsInLanguage, GrowsOnlyAsFarAsFourLinesOfLogNeed) {
    auto& window = open(kDiagnostics, GetParam());
    const auto& log = *contentOf(window)->findChild<QPlainTextEdit*>();
    QApplication::processEvents();

    const auto size = window.contentRect();
    EXPECT_NEAR(size.width, 500, 1);
    if (std::abs(size.height - 430) >= 1) {
        EXPECT_GT(size.height, 430);
        EXPECT_LT(log.viewport()->height(), 5 * log.fontMetrics().lineSpacing());
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, DiagnosticsInLanguage, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) {
                             return AppLanguage(info.param).rawValue().substr(0, 2);
                         });

// Where a wrapping label breaks its text at this width: the start of every line but the first.
std::vector<qsizetype> lineStarts(const QLabel& label, int width) {
    QTextLayout layout(label.text(), label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    std::vector<qsizetype> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (line.textStart() > 0) {
            starts.push_back(line.textStart());
        }
    }
    layout.endLayout();
    return starts;
}

// Inside a path or a command: a run of ASCII signs, no-break spaces and word joiners that holds
// a slash or a no-break space.
bool breaksInsideCode(const QString& text, qsizetype at) {
    const auto joined = [](QChar c) {
        return (c.unicode() > 0x20 && c.unicode() < 0x7f) || c == QChar::Nbsp ||
               c.unicode() == 0x2060;
    };
    if (!joined(text[at - 1]) || !joined(text[at])) {
        return false;
    }
    qsizetype start = at;
    while (start > 0 && joined(text[start - 1])) {
        --start;
    }
    qsizetype end = at;
    while (end < text.size() && joined(text[end])) {
        ++end;
    }
    const QString run = text.sliced(start, end - start);
    return run.contains(u'/') || run.contains(QChar::Nbsp);
}

class HintsInLanguage : public ShippedWindowTest,
                        public ::testing::WithParamInterface<AppLanguage::Case> {};

TEST_P(HintsInLanguage, NeverBreakInsideAPathOrACommandAtAnyWidth) {
    for (const auto& windowCase : {kPreferences, kDiagnostics}) {
        SCOPED_TRACE(windowCase.name);
        const auto labels = contentOf(open(windowCase, GetParam()))->findChildren<QLabel*>();
        for (const QLabel* label : labels) {
            if (!label->wordWrap() || !label->text().contains(u'/')) {
                continue;
            }
            for (int width = 120; width <= 480; width += 8) {
                for (const qsizetype at : lineStarts(*label, width)) {
                    EXPECT_FALSE(breaksInsideCode(label->text(), at))
                        << width << ": " << label->text().left(at).right(20).toStdString() << " | "
                        << label->text().mid(at, 20).toStdString();
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, HintsInLanguage, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) {
                             return AppLanguage(info.param).rawValue().substr(0, 2);
                         });

// Run by scripts/screenshots.sh under Xvfb: the windows as the X server shows them.
TEST_F(ShippedWindowTest, DISABLED_Gallery) {
    const QString directory = KEYTURN_BINARY_DIR "/screenshots";
    ASSERT_TRUE(QDir().mkpath(directory));
    for (const AppLanguage language : kLanguages) {
        for (const auto& windowCase : kWindows) {
            auto& window = open(windowCase, language);
            QWidget* widget = dynamic_cast<platform::qt::QtWindow&>(window).widget();
            for (int wait = 0; wait < 50 && !widget->windowHandle()->isExposed(); ++wait) {
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            }
            QApplication::processEvents();
            const QPixmap shot = widget->screen()->grabWindow(widget->winId());
            const QString file = directory + "/" + windowCase.name + "-" +
                                 QString::fromStdString(language.rawValue()) + ".png";
            EXPECT_TRUE(shot.save(file)) << file.toStdString();
            discard(controller->*windowCase.window);
        }
    }
}

}  // namespace
}  // namespace keyturn::testing
