#pragma once

#include <string>
#include <string_view>

namespace keyturn::platform {

// The process itself: how it was started, its standard streams and its end.
class Process {
public:
    virtual ~Process() = default;
    // The path by which the executable was started (the first command-line argument).
    virtual std::string firstArgument() = 0;
    // Write errors are ignored by the callers.
    virtual void writeStandardOutput(std::string_view text) = 0;
    virtual void writeStandardError(std::string_view text) = 0;
    // Ends the process with the given status. A fake records the status and returns.
    virtual void exit(int status) = 0;
};

}  // namespace keyturn::platform
