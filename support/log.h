#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace keyturn {

// The log keeps the most recent lines of this run within this budget. Past it the oldest tenth
// goes at once, so keeping within it costs about one moved line per line logged, and a program
// that runs for weeks keeps its memory.
inline constexpr std::size_t kDiagnosticLogBudget = 10000;
inline constexpr std::size_t kDiagnosticLogTrim = kDiagnosticLogBudget / 10;

// The most recent log lines of this run, in the order logged; only logDebug and logTypedKey
// append to it.
extern std::vector<std::string> diagnosticLog;
// How many earlier lines of this run were dropped from diagnosticLog.
extern std::size_t diagnosticLogDroppedLines;
// While true, log lines are also written to standard output.
extern bool debugLogging;

// A log line: the English text of key (the key itself when the table lacks it) with the
// arguments formatted in. Without arguments the text is returned as found.
std::string logTr(const std::string& key, const std::vector<std::string>& arguments = {});

// Empties the log, its count of dropped lines and its marks of typed keys (a start-up step).
void resetDiagnosticLog();

// The line that stands in for count dropped lines, above the lines kept.
std::string earlierLinesDroppedLine(std::size_t count);

// Records a line: keeps it in diagnosticLog, prints it (unless it is private, below) and
// forwards it to the Diagnostics window through the main queue.
void logDebug(const std::string& line);

// Holds back the writing of a line (looking it up, formatting, printing, forwarding) until the
// main queue has run the blocks waiting now, in the same turn of the loop. Lines logged
// meanwhile wait behind it, so every line keeps its place.
void logLater(std::function<void()> writeLine);
// Lines held back now wait also for the blocks queued so far: a key event's lines are made
// after the switch it asked for has been requested.
void holdLinesPastQueuedBlocks();

// Records the line of key with the arguments when it names a typed key, but only while the
// Diagnostics window is open: then it is kept in diagnosticLog and forwarded to the window,
// never printed, since standard output ends up in the session journal. Otherwise the line is
// not even made, so no record of what was typed builds up in memory.
void logTypedKey(const std::string& key, const std::vector<std::string>& arguments);
// Whether logTypedKey records lines now; a key event asks first, so that it makes no
// arguments for a line that is not made.
bool typedKeysRecorded();

// Removes the lines of typed keys from diagnosticLog (the Diagnostics window has closed).
void forgetTypedKeyLines();

}  // namespace keyturn
