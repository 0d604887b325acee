#include "support/log.h"

#include "platform/api/backend.h"
#include "support/diagnostics_view.h"
#include "support/strings_table.h"
#include "support/text_format.h"

namespace keyturn {

std::vector<std::string> diagnosticLog;
bool debugLogging = true;

std::string logTr(const std::string& key, const std::vector<std::string>& arguments) {
    return applyArguments(localizedStringValue(key, "en").value_or(key), arguments);
}

void logDebug(const std::string& line) {
    diagnosticLog.push_back(line);
    if (debugLogging) {
        // One write per line, so another writer cannot split it.
        platform::backend().process->writeStandardOutput(line + "\n");
    }
    forwardDiagnosticLine(line);
}

void logPrivate(const std::string& line) {
    diagnosticLog.push_back(line);
    forwardDiagnosticLine(line);
}

}  // namespace keyturn
