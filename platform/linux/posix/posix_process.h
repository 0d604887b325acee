#pragma once

#include <string>

#include "platform/api/process.h"

namespace keyturn::platform::posix {

// The running process. Constructing it makes a write to a closed pipe an ordinary error
// (SIGPIPE ignored), so a reader that goes away cannot end the application.
class PosixProcess : public Process {
public:
    explicit PosixProcess(std::string firstArgument);
    std::string firstArgument() override { return firstArgument_; }
    void writeStandardOutput(std::string_view text) override;
    void writeStandardError(std::string_view text) override;
    void exit(int status) override;

private:
    std::string firstArgument_;
};

// The path of the running executable (/proc/self/exe), or firstArgument when that cannot be
// read.
std::string runningExecutablePath(const std::string& firstArgument);

}  // namespace keyturn::platform::posix
