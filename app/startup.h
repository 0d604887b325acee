#pragma once

namespace keyturn {

// Brings the module-level state into being, creates the controller, starts listening to
// keyboard events and serves the application's event loop until the user quits. Reads no
// argument and no environment variable; the installed backend is all it uses. Returns 0
// when the event loop has ended.
int runApplication();

}  // namespace keyturn
