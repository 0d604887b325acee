#pragma once

namespace keyturn::platform::modkeys {

// From now on the process may make only the system calls reading keyboards and logind's
// files needs, and writing to the socket and standard error; any other ends it. Files open
// read-only, and of the device controls only those that read (no grab, no change). False when
// the filter could not be installed.
bool restrictSystemCalls(int socket);

}  // namespace keyturn::platform::modkeys
