#include "support/log.h"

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
    typedKeyLines.take(0);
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
    forwardDiagnosticLine(line);
}

void logTypedKey(const std::string& key, const std::vector<std::string>& arguments) {
    if (diagnosticsView == nullptr || !diagnosticsView->isDiagnosticsWindowOpen()) {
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
