#pragma once

#include <string>

namespace keyturn {

// What the log sink and the state log need from the Diagnostics window. The application
// controller implements it; until it exists, nothing is forwarded.
class DiagnosticsView {
public:
    virtual ~DiagnosticsView() = default;
    // Appends the line to the window's log when the window exists; otherwise does nothing.
    virtual void appendDiagnosticLine(const std::string& line) = 0;
    // Appends a line that names a typed key, only while the window is open: such lines go
    // from the window's log when it closes.
    virtual void appendTypedKeyLine(const std::string& line) = 0;
    // True while the window is open.
    virtual bool isDiagnosticsWindowOpen() const = 0;
    // True once the window has been made, open or not. Before that nothing is handed to it:
    // the window shows the kept log when it is made.
    virtual bool hasDiagnosticsWindow() const = 0;
    // Refreshes the window's labels from the engine state when they exist, the combination's
    // label showing the latch as given.
    virtual void updateDiagnosticsLabels(bool latched) = 0;
};

// The application controller once it exists, else none.
extern DiagnosticsView* diagnosticsView;

// Hand the line to the window later, in order with the other lines, once the window is made.
void forwardDiagnosticLine(const std::string& line);
void forwardTypedKeyLine(const std::string& line);
// Refreshes the window's labels later, once for any number of calls before that, with the
// latch as given by the last call (as it was when its state line was written).
void refreshDiagnosticsLabelsLater(bool latched);

}  // namespace keyturn
