#include "support/log.h"

#include <memory>
#include <utility>

#include "platform/api/backend.h"
#include "support/diagnostics_view.h"
#include "support/line_marks.h"
#include "support/strings_table.h"
#include "support/text_format.h"

namespace keyturn {

std::vector<std::string> diagnosticLog;
std::size_t diagnosticLogDroppedLines = 0;
bool debugLogging = true;

namespace {

// The lines of typed keys in diagnosticLog.
LineMarks typedKeyLines;

// A line with its newline, as it is printed; one buffer for every line.
std::string printedLine;

void keepInDiagnosticLog(const std::string& line) {
    if (diagnosticLog.size() >= kDiagnosticLogBudget) {
        const auto trim = static_cast<std::ptrdiff_t>(kDiagnosticLogTrim);
        diagnosticLog.erase(diagnosticLog.begin(), diagnosticLog.begin() + trim);
        diagnosticLogDroppedLines += kDiagnosticLogTrim;
    }
    diagnosticLog.push_back(line);
}

// The writes held back, in order, and the token of the flush that writes them: alive while it
// waits in the queue. A queue that goes away without running its blocks (a test's) lets it
// expire, and what was held is dropped with it.
std::vector<std::function<void()>> heldWrites;
std::vector<std::function<void()>> writesRunning;
std::weak_ptr<void> queuedFlush;

void writeHeldLines() {
    queuedFlush.reset();
    writesRunning.swap(heldWrites);
    for (std::function<void()>& write : writesRunning) {
        write();
    }
    writesRunning.clear();
}

// Queues the flush behind every block queued so far; a flush queued before it does nothing.
void queueFlush() {
    auto token = std::make_shared<bool>();
    queuedFlush = token;
    platform::backend().mainQueue->async([token] {
        if (queuedFlush.lock() == token) {
            writeHeldLines();
        }
    });
}

// Whether lines are held back now. Nothing waits in a queue: what is still held was never
// going to be written.
bool holdingLines() {
    if (queuedFlush.expired()) {
        heldWrites.clear();
        return false;
    }
    return true;
}

// True when the line joined the held ones, to be written by write with the arguments when
// they are.
template <typename... Arguments>
bool holdBack(void (*write)(const Arguments&...), const Arguments&... arguments) {
    if (!holdingLines()) {
        return false;
    }
    heldWrites.emplace_back([write, arguments...] { write(arguments...); });
    return true;
}

}  // namespace

void logLater(std::function<void()> writeLine) {
    if (!holdingLines()) {
        queueFlush();
    }
    heldWrites.push_back(std::move(writeLine));
}

void holdLinesPastQueuedBlocks() {
    if (holdingLines()) {
        queueFlush();
    }
}

void resetDiagnosticLog() {
    diagnosticLog.clear();
    diagnosticLogDroppedLines = 0;
    typedKeyLines.take(0);
}

std::string earlierLinesDroppedLine(std::size_t count) {
    return logTr("log.earlierLinesDropped", {std::to_string(count)});
}

std::string logTr(const std::string& key, const std::vector<std::string>& arguments) {
    return applyArguments(localizedStringValue(key, "en").value_or(key), arguments);
}

void logDebug(const std::string& line) {
    if (holdBack(logDebug, line)) {
        return;
    }
    keepInDiagnosticLog(line);
    if (debugLogging) {
        // One write per line, so another writer cannot split it.
        printedLine.assign(line);
        printedLine += '\n';
        platform::backend().process->writeStandardOutput(printedLine);
    }
    forwardDiagnosticLine(line);
}

bool typedKeysRecorded() {
    return diagnosticsView != nullptr && diagnosticsView->isDiagnosticsWindowOpen();
}

void logTypedKey(const std::string& key, const std::vector<std::string>& arguments) {
    if (!typedKeysRecorded()) {
        return;
    }
    if (holdBack(logTypedKey, key, arguments)) {
        return;
    }
    const std::string line = logTr(key, arguments);
    keepInDiagnosticLog(line);
    typedKeyLines.mark(diagnosticLogDroppedLines + diagnosticLog.size() - 1,
                       diagnosticLogDroppedLines);
    forwardTypedKeyLine(line);
}

void forgetTypedKeyLines() {
    std::size_t kept = 0;
    std::size_t next = 0;
    const std::vector<std::size_t> positions = typedKeyLines.take(diagnosticLogDroppedLines);
    for (std::size_t i = 0; i < diagnosticLog.size(); ++i) {
        if (next < positions.size() && positions[next] == i) {
            ++next;
            continue;
        }
        if (kept != i) {
            diagnosticLog[kept] = std::move(diagnosticLog[i]);
        }
        ++kept;
    }
    diagnosticLog.resize(kept);
}

}  // namespace keyturn
