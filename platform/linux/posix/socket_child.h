#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace keyturn::platform::posix {

// A program started with one end of a socket pair; the other end is ours.
struct SocketChild {
    pid_t pid = -1;
    int socket = -1;
};

// Starts arguments[0] (a path; no search) with the arguments, an empty environment, one end of
// a new stream socket pair as its descriptor `descriptor` and standard input from /dev/null;
// standard output and error are ours. None when the socket pair or the process cannot be made.
// Our end is close-on-exec and blocking; closing it tells the program to end.
std::optional<SocketChild> startWithSocket(const std::vector<std::string>& arguments,
                                           int descriptor);

// Waits for the child to end, at most `milliseconds`, then ends it (SIGKILL) and waits; its
// exit status, or none when it did not exit by itself.
std::optional<int> endChild(pid_t pid, int milliseconds);

}  // namespace keyturn::platform::posix
