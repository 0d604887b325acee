#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/input_sources.h"

namespace keyturn {

// What the command line asks of the process. It is read before anything starts, so printing
// the help or the version, or refusing an argument, opens no display and touches no file.
struct CommandLineRequest {
    // Set when the process ends at once with this status; text then goes to standard output
    // (status 0) or to standard error (any other status).
    std::optional<int> exitStatus;
    std::string text;
    // Variables to set in the process's environment before it starts.
    std::map<std::string, std::string> environment;
};

// Reads the arguments after the program's name, in order; the first that ends the process
// (help, version or a mistake) decides. inputSources: the names --input-sources accepts, with
// what each stands for, in the platform's order; the help lists them.
CommandLineRequest readCommandLine(const std::vector<std::string>& arguments,
                                   const std::vector<platform::InputSourceChoice>& inputSources);

}  // namespace keyturn
