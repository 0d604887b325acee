#pragma once

#include <string>

namespace keyturn {

// The one-line picture of the engine state, in English.
std::string engineStateText();
// Writes a "log.state" line and refreshes the Diagnostics labels when the state text
// differs from the last one written.
void logStateIfChanged();
// The same for a key event: the state is taken now, its line made and compared with the last
// one after the event's switch has been requested (logLater).
void logStateLaterIfChanged();

}  // namespace keyturn
