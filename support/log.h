#pragma once

#include <string>
#include <vector>

namespace keyturn {

// Every log line of this run, in the order logged; only logDebug appends to it.
extern std::vector<std::string> diagnosticLog;
// While true, log lines are also written to standard output.
extern bool debugLogging;

// A log line: the English text of key (the key itself when the table lacks it) with the
// arguments formatted in. Without arguments the text is returned as found.
std::string logTr(const std::string& key, const std::vector<std::string>& arguments = {});

// Records a line: keeps it in diagnosticLog, prints it (unless it is private, below) and
// forwards it to the Diagnostics window through the main queue.
void logDebug(const std::string& line);

// Records a line that names a typed key: kept in diagnosticLog and forwarded to the
// Diagnostics window, never printed, since standard output ends up in the session journal
// and would otherwise hold a record of everything typed.
void logPrivate(const std::string& line);

}  // namespace keyturn
