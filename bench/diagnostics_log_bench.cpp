// A log line reaching the Diagnostics window through the controller, beside replacing the
// whole text with the line added (set, scroll to the end, draw), when the log holds 100 and
// 20,000 lines. Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

#include "app/app_controller.h"
#include "engine/engine_state.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/qt/qt_text.h"
#include "platform/linux/qt/qt_toolkit.h"
#include "platform/linux/qt/qt_window.h"
#include "support/log.h"
#include "support/settings_store.h"

namespace {

using namespace keyturn;

// Added lines are taken out again every so many, so the log stays near its starting length.
constexpr int kLinesBetweenResets = 100;
const std::string kLine = "State: Shift=Pressed LeftShift=Pressed RightShift=Not Pressed";

// Made on first use: Qt allows one application object per process.
bool ensureQtApplication() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "diagnostics_log_bench";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    return true;
}

// The controller with its Diagnostics window open on a log of `lines` lines.
platform::qt::QtTextView& textViewOf(AppController& controller) {
    return dynamic_cast<platform::qt::QtTextView&>(*controller.diagnosticTextView);
}

struct OpenDiagnostics {
    explicit OpenDiagnostics(int lines) {
        platform.toolkit = &toolkit;
        platform.install();
        setSettingsKeyNames();
        resetEngineState();
        diagnosticLog.assign(static_cast<std::size_t>(lines), kLine);
        appController = std::make_unique<AppController>();
        appController->openDiagnostics();
        initial = textViewOf(*appController).string();
        QApplication::processEvents();
    }
    ~OpenDiagnostics() {
        appController->diagnosticsWindow->close();
        appController.reset();
        diagnosticLog.clear();
    }

    void resetLog() {
        appController->diagnosticTextView->setString(initial);
        appController->diagnosticTextView->scrollToEnd();
        QApplication::processEvents();
    }

    bool qtReady = ensureQtApplication();  // before the toolkit
    platform::fake::FakePlatform platform;
    platform::qt::QtToolkit toolkit;
    std::string initial;
};

template <typename AddLine>
void runAdding(benchmark::State& state, AddLine addLine) {
    OpenDiagnostics open(static_cast<int>(state.range(0)));
    int sinceReset = 0;
    for (auto _ : state) {
        addLine(*appController);
        if (++sinceReset == kLinesBetweenResets) {
            state.PauseTiming();
            open.resetLog();
            sinceReset = 0;
            state.ResumeTiming();
        }
    }
    if (!textViewOf(*appController).isEndVisible()) {
        state.SkipWithError("the end of the log is not in view");
    }
}

void BM_AppendDiagnosticLine(benchmark::State& state) {
    runAdding(state, [](AppController& controller) { controller.appendDiagnosticLine(kLine); });
}

void BM_ReplaceWholeLogText(benchmark::State& state) {
    runAdding(state, [](AppController& controller) {
        auto& view = textViewOf(controller);
        view.setString(view.string() + "\n" + kLine);
        view.scrollToEnd();
        dynamic_cast<platform::qt::QtWindow&>(*controller.diagnosticsWindow).widget()->repaint();
    });
}

BENCHMARK(BM_AppendDiagnosticLine)->Arg(100)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceWholeLogText)->Arg(100)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
