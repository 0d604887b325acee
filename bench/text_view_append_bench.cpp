// Appending a line to the log view, shown on Qt's offscreen platform, when it holds 100 lines
// and when it holds 100,000: the cost per line must not grow with the log.

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

#include "platform/linux/qt/qt_text.h"
#include "platform/linux/qt/qt_toolkit.h"

namespace {

namespace ui = keyturn::platform::ui;

// Appended lines are taken out again every so many, so the log stays near its starting length.
constexpr int kLinesBetweenResets = 100;

std::string logOf(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += (i ? "\n" : "") + std::string("State: shift any, key2 controlAny, line ") +
                std::to_string(i);
    }
    return text;
}

// A window with a log area filling it, at the Diagnostics window's size.
struct LogWindow {
    LogWindow(ui::Toolkit& toolkit, const std::string& text) {
        window = toolkit.makeWindow({0, 0, 500, 430}, ui::kWindowStyleTitled);
        auto content = toolkit.makeView(window->contentRect());
        window->setContentView(content);
        auto scroll = toolkit.makeScrollView();
        scroll->setHasVerticalScroller(true);
        textView = toolkit.makeTextView();
        textView->setEditable(false);
        scroll->setDocumentView(textView);
        scroll->setTranslatesAutoresizingMaskIntoConstraints(false);
        content->addSubview(scroll);
        toolkit.activateConstraints({
            scroll->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), 16),
            scroll->trailingAnchor().constraintEqualToAnchor(content->trailingAnchor(), -16),
            scroll->topAnchor().constraintEqualToAnchor(content->topAnchor(), 16),
            scroll->bottomAnchor().constraintEqualToAnchor(content->bottomAnchor(), -16),
        });
        textView->setString(text);
        window->makeKeyAndOrderFront();
        textView->scrollToEnd();
        QApplication::processEvents();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::TextView> textView;
};

void BM_TextViewAppendLine(benchmark::State& state) {
    keyturn::platform::qt::QtToolkit toolkit;
    const std::string initial = logOf(static_cast<int>(state.range(0)));
    LogWindow log(toolkit, initial);
    const std::string line = "Combination detected (either order): Any Shift + Any Control";
    int sinceReset = 0;
    for (auto _ : state) {
        log.textView->appendLine(line);
        if (++sinceReset == kLinesBetweenResets) {
            state.PauseTiming();
            log.textView->setString(initial);
            log.textView->scrollToEnd();
            QApplication::processEvents();
            sinceReset = 0;
            state.ResumeTiming();
        }
    }
    if (!dynamic_cast<keyturn::platform::qt::QtTextView&>(*log.textView).isEndVisible()) {
        state.SkipWithError("the end of the log is not in view");
    }
    log.window->close();
}
BENCHMARK(BM_TextViewAppendLine)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
