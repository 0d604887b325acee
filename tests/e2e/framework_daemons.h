#pragma once

// The input-method daemons the end-to-end tests run for real on the test's private session
// (run_in_private_session.sh): fcitx5 with a profile of the test's input methods and an input
// context of the test's own, and ibus-daemon with the test's preloaded engines. Each is started
// in the background, its output kept in a file, and stopped with its object.

#include <QDBusConnection>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace keyturn::testing {

// A program started in the background with its output going to a file.
class BackgroundProgram {
public:
    BackgroundProgram(std::vector<std::string> arguments, std::string logPath);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    bool start();
    // Ends it (SIGTERM, SIGCONT in case it was paused) and waits for it.
    void stop();
    // Stops it answering anyone (SIGSTOP) and lets it go on (SIGCONT).
    void pause();
    void resume();

private:
    std::vector<std::string> arguments_;
    std::string logPath_;
    pid_t pid_ = -1;
};

// fcitx5 with one group holding the given input methods, the first one current.
class Fcitx5Daemon {
public:
    explicit Fcitx5Daemon(const std::vector<std::string>& inputMethods);

    // Starts it and waits until its name is owned on the session bus.
    bool start();
    void stop() { program_.stop(); }
    void pause() { program_.pause(); }
    void resume() { program_.resume(); }

    // Makes an input context of the test's and gives it the focus; fcitx5 switches only then.
    bool focusNewInputContext();
    void destroyInputContext();
    std::string currentInputMethod();
    void setCurrentInputMethod(const std::string& name);
    // Replaces the input methods of the group.
    bool setGroup(const std::vector<std::string>& inputMethods);

private:
    BackgroundProgram program_;
    QDBusConnection bus_;
    std::string inputContext_;
};

// ibus-daemon without panel or configuration program, the engines preloaded through GSettings.
class IbusDaemon {
public:
    explicit IbusDaemon(const std::vector<std::string>& preloadEngines);

    // Starts it and waits until it answers on its own bus.
    bool start();
    void stop() { program_.stop(); }
    void pause() { program_.pause(); }
    void resume() { program_.resume(); }

    static bool setPreloadEngines(const std::vector<std::string>& engines);
    std::optional<std::string> globalEngine();

private:
    BackgroundProgram program_;
};

// Waits, looking again and again, until check() holds or the limit has passed.
bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit);

}  // namespace keyturn::testing
