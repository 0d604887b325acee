#pragma once

// The session every test of this program runs in, made by its main before anything reads the
// environment: a private session bus and a private bus standing in for IBus's, each with the
// services it could start on demand (starting one leaves a file behind), the configuration
// home in a scratch folder, and no display, desktop or compositor of the real session.

#include <string>

namespace keyturn::testing {

struct StandInSession {
    std::string sessionBus;
    std::string ibusBus;
    // Where a socket of a stand-in may be made.
    std::string socketFolder;
    // Where a service started on demand leaves its file.
    std::string startedFolder;
};

const StandInSession& standInSession();

// Whether any service was started on demand since the program began.
bool anyServiceStarted();

}  // namespace keyturn::testing
