#include "support/log.h"

#include "platform/api/backend.h"
#include "support/diagnostics_view.h"
#include "support/strings_table.h"
#include "support/text_format.h"

namespace keyturn {

std::vector<std::string> diagnosticLog;
std::size_t diagnosticLogDroppedLines = 0;
bool debugLogging = true;

namespace {

// Always through the main queue, also on the main thread, so lines reach the window in order
// and never inside the caller. The window is looked up when the block runs: a line logged
// before the controller exists still reaches it.
void forwardToDiagnostics(const std::string& line) {
    platform::backend().mainQueue->async([line] {
        if (diagnosticsView != nullptr) {
            diagnosticsView->appendDiagnosticLine(line);
        }
    });
}

void keepInDiagnosticLog(const std::string& line) {
    if (diagnosticLog.size() >= kDiagnosticLogBudget) {
        const auto trim = static_cast<std::ptrdiff_t>(kDiagnosticLogTrim);
        diagnosticLog.erase(diagnosticLog.begin(), diagnosticLog.begin() + trim);
        diagnosticLogDroppedLines += kDiagnosticLogTrim;
    }
    diagnosticLog.push_back(line);
}

}  // namespace

void resetDiagnosticLog() {
    diagnosticLog.clear();
    diagnosticLogDroppedLines = 0;
}

std::string earlierLinesDroppedLine(std::size_t count) {
    return logTr("log.earlierLinesDropped", {std::to_string(count)});
}

std::string logTr(const std::string& key, const std::vector<std::string>& arguments) {
    return applyArguments(localizedStringValue(key, "en").value_or(key), arguments);
}

void logDebug(const std::string& line) {
    keepInDiagnosticLog(line);
    if (debugLogging) {
        // One write per line, so another writer cannot split it.
        platform::backend().process->writeStandardOutput(line + "\n");
    }
    forwardToDiagnostics(line);
}

void logPrivate(const std::string& line) {
    keepInDiagnosticLog(line);
    forwardToDiagnostics(line);
}

}  // namespace keyturn
