#pragma once

// The application (or another program) started as a child process, its standard output read
// line by line and its standard error kept, each line stamped with when it was read.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace keyturn::testing {

// The application as the build makes it, and the class name of its windows.
inline constexpr const char* kApp =
    KEYTURN_BINARY_DIR "/OrvaneKeyturn.app/Contents/MacOS/OrvaneKeyturn";
inline constexpr const char* kAppName = "OrvaneKeyturn";

// Environment changes for a child: a value sets the variable, none removes it.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// The application's environment for a user of its own living in home (settings, autostart
// entry, lock file), English texts, no input-method framework, shown on display (none: no
// display at all).
EnvironmentChanges appUserEnvironment(const std::string& home,
                                      const std::optional<std::string>& display);

// User plus system CPU time of a process so far, in milliseconds.
long cpuMilliseconds(pid_t pid);

// Starts trayer as the tray host of the display and waits until it has claimed the tray, at
// most for limit; none when it did not.
std::unique_ptr<class ChildProcess> startTrayHost(std::chrono::milliseconds limit);

class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    // path is searched in PATH when it has no slash.
    ChildProcess(const std::string& path, const EnvironmentChanges& environment,
                 const std::vector<std::string>& arguments = {});
    // Ends the child (SIGTERM) when it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    Clock::time_point startedAt() const { return startedAt_; }

    // Reads output until a line starting with prefix has come, at most for limit; that line,
    // or none.
    std::optional<std::string> waitForLine(const std::string& prefix,
                                           std::chrono::milliseconds limit);
    // Reads output until count lines have come, at most for limit; whether they did.
    bool waitForLineCount(std::size_t count, std::chrono::milliseconds limit);
    // Waits at most for limit for the child to end; its exit status, or none while it runs
    // (or when a signal ended it).
    std::optional<int> waitForExit(std::chrono::milliseconds limit);
    // Takes in everything the child has written so far, without waiting.
    void readAvailable();
    void terminate();

    struct Line {
        std::string text;
        Clock::time_point readAt;
    };
    const std::vector<Line>& lines() const { return lines_; }
    std::vector<std::string> lineTexts() const;
    const std::string& errorOutput() const { return errors_; }

private:
    // Reads what is ready within limit; false when both streams have ended.
    bool readSome(std::chrono::milliseconds limit);
    // Reads until done() says so, at most for limit; whether it did.
    bool readUntil(std::chrono::milliseconds limit, const std::function<bool()>& done);
    void appendOutput(std::string_view text);
    void reap(int options);

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    Clock::time_point startedAt_;
    std::string pendingOut_;
    std::vector<Line> lines_;
    std::string errors_;
    std::optional<int> exitStatus_;
    std::size_t bytesRead_ = 0;
    bool ended_ = false;
};

}  // namespace keyturn::testing
