#include "support/diagnostics_view.h"

#include <memory>
#include <utility>
#include <vector>

#include "platform/api/backend.h"

namespace keyturn {

DiagnosticsView* diagnosticsView = nullptr;

namespace {

struct PendingLine {
    std::string text;
    bool typedKey;
};

// What waits for the window: the lines in order, and whether its labels are out of date.
std::vector<PendingLine> pendingLines;
// The lines of the delivery running now; kept between deliveries, with pendingLines, so that
// lines do not grow a new vector every event.
std::vector<PendingLine> linesDelivering;
bool labelsPending = false;
bool latchShown = false;
// Alive while a delivery waits in the queue. A queue that goes away without running its
// blocks (a test's) lets it expire, and with it what was waiting.
std::weak_ptr<void> queuedDelivery;

void showInWindow(const std::vector<PendingLine>& lines, bool labels) {
    for (const PendingLine& line : lines) {
        if (line.typedKey) {
            diagnosticsView->appendTypedKeyLine(line.text);
        } else {
            diagnosticsView->appendDiagnosticLine(line.text);
        }
    }
    if (labels) {
        diagnosticsView->updateDiagnosticsLabels(latchShown);
    }
}

// The window is looked up again when the block runs: a test may have taken it away.
void deliver() {
    queuedDelivery.reset();
    linesDelivering.swap(pendingLines);
    const bool labels = std::exchange(labelsPending, false);
    if (diagnosticsView != nullptr) {
        showInWindow(linesDelivering, labels);
    }
    linesDelivering.clear();
}

// Always through the main queue, also on the main thread, so the window is never updated
// inside the caller. Two hops: the first block runs before whatever the same event queued
// after it (a switch), the second after all of that, so the window never delays a switch.
// Everything that comes in the meantime goes with the same delivery.
void queueDelivery() {
    if (!queuedDelivery.expired()) {
        return;
    }
    auto token = std::make_shared<bool>();
    queuedDelivery = token;
    platform::backend().mainQueue->async(
        [token] { platform::backend().mainQueue->async([token] { deliver(); }); });
}

// Nothing waits in a queue: anything still pending was never going to be delivered.
void forgetUndeliverable() {
    if (queuedDelivery.expired()) {
        pendingLines.clear();
        labelsPending = false;
    }
}

// Without a window a line would only be copied to be dropped, at every key event.
bool windowMade() {
    return diagnosticsView != nullptr && diagnosticsView->hasDiagnosticsWindow();
}

void forwardLine(const std::string& line, bool typedKey) {
    if (!windowMade()) {
        return;
    }
    forgetUndeliverable();
    pendingLines.push_back({line, typedKey});
    queueDelivery();
}

}  // namespace

void forwardDiagnosticLine(const std::string& line) {
    forwardLine(line, false);
}

void forwardTypedKeyLine(const std::string& line) {
    forwardLine(line, true);
}

void refreshDiagnosticsLabelsLater(bool latched) {
    if (!windowMade()) {
        return;
    }
    forgetUndeliverable();
    labelsPending = true;
    latchShown = latched;
    queueDelivery();
}

}  // namespace keyturn
