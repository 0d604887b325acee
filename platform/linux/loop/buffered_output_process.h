#pragma once

#include <string>
#include <string_view>

#include "platform/api/process.h"
#include "platform/linux/loop/standard_output_writer.h"

namespace keyturn::platform::loop {

// The process, with standard output written by the event loop's writer and everything else
// as the underlying process does it. Ending the process first writes what the writer holds, as
// far as standard output takes it at once.
class BufferedOutputProcess : public Process {
public:
    BufferedOutputProcess(Process& process, StandardOutputWriter& output)
        : process_(process), output_(output) {}
    std::string firstArgument() override { return process_.firstArgument(); }
    void writeStandardOutput(std::string_view text) override { output_.writeLine(text); }
    void writeStandardError(std::string_view text) override { process_.writeStandardError(text); }
    void exit(int status) override {
        output_.flush();
        process_.exit(status);
    }

private:
    Process& process_;
    StandardOutputWriter& output_;
};

}  // namespace keyturn::platform::loop
