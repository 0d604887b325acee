/*
 * Checks that standard output is written completely, that a reader who has gone does not end the
 * process, and that the running executable finds its own path. Output is caught by putting a pipe
 * in the place of the descriptor for standard output.
 */
#include "platform/linux/posix/posix_process.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace keyturn::platform::posix {
namespace {

// Points standard output at a pipe for the life of the object.
class CapturedStandardOutput {
public:
    CapturedStandardOutput() {
        EXPECT_EQ(::pipe(pipe_), 0);
        // Keeps the real standard output open under another number, so that restore can put it
        // back.
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(pipe_[1], STDOUT_FILENO);
    }
    ~CapturedStandardOutput() {
        restore();
        closeReadEnd();
    }
    // May run twice, from read and from the destructor; setting saved_ to -1 makes the second call
    // do nothing.
    void restore() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDOUT_FILENO);
            ::close(saved_);
            ::close(pipe_[1]);
            saved_ = -1;
        }
    }
    void closeReadEnd() {
        if (pipe_[0] >= 0) {
            ::close(pipe_[0]);
            pipe_[0] = -1;
        }
    }
    // Everything written until now (standard output is restored first).
    std::string read() {
        // Reading ends only when no write end is open, and standard output is one of them. Nothing
        // drains the pipe before this, so the captured text must fit into its buffer.
        restore();
        std::string text;
        char buffer[256];
        ssize_t count = 0;
        while ((count = ::read(pipe_[0], buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
        return text;
    }

private:
    int pipe_[2] = {-1, -1};
    int saved_ = -1;
};

TEST(PosixProcess, WritesStandardOutputWholeAndSurvivesAReaderThatLeft) {
    PosixProcess process("/usr/bin/keyturn");
    EXPECT_EQ(process.firstArgument(), "/usr/bin/keyturn");
    {
        CapturedStandardOutput output;
        process.writeStandardOutput("first line\n");
        // The length is given because a plain literal would stop at the NUL. With the 11
        // characters before, the total is 15.
        process.writeStandardOutput(std::string_view("x\0y\n", 4));
        EXPECT_EQ(output.read(), std::string("first line\nx\0y\n", 15));
    }
    {
        CapturedStandardOutput output;
        // With no reader left, the write raises SIGPIPE, whose default action ends the process.
        output.closeReadEnd();
        process.writeStandardOutput("nobody reads this\n");
    }
    SUCCEED() << "a closed pipe did not end the process";
}

TEST(RunningExecutablePath, IsTheTestProgramItself) {
    // The argument must not appear in the result, which has to name the test program itself.
    std::string path = runningExecutablePath("ignored");
    EXPECT_TRUE(std::filesystem::path(path).is_absolute()) << path;
    EXPECT_EQ(std::filesystem::path(path).filename(), "keyturn_linux_tests");
}

}  // namespace
}  // namespace keyturn::platform::posix
