#include "app_process.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "test_screen.h"

extern char** environ;

namespace keyturn::testing {

namespace {

std::vector<std::string> changedEnvironment(const EnvironmentChanges& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        if (!changes.contains(text.substr(0, text.find('=')))) {
            result.push_back(text);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            result.push_back(name + "=" + *value);
        }
    }
    return result;
}

}  // namespace

EnvironmentChanges appUserEnvironment(const std::string& home,
                                      const std::optional<std::string>& display) {
    return {{"HOME", home},
            {"XDG_CONFIG_HOME", home + "/config"},
            {"XDG_RUNTIME_DIR", home},
            {"LANG", "en_US.UTF-8"},
            {"LANGUAGE", std::nullopt},
            {"LC_ALL", std::nullopt},
            {"LC_MESSAGES", std::nullopt},
            {"QT_QPA_PLATFORM", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            // A bus of nobody's: no input-method framework of the developer's session.
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/no-bus"},
            {"KEYTURN_INPUT_SOURCES", std::nullopt},
            {"DISPLAY", display}};
}

long cpuMilliseconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    // State (3) to cminflt (12) come before utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i) {
        fields >> field;
    }
    long user = 0;
    long system = 0;
    fields >> user >> system;
    return (user + system) * 1000 / sysconf(_SC_CLK_TCK);
}

std::unique_ptr<ChildProcess> startTrayHost(std::chrono::milliseconds limit) {
    auto trayHost = std::make_unique<ChildProcess>("trayer", EnvironmentChanges{});
    TestScreen screen;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!screen.hasTrayHost()) {
        if (trayHost->waitForExit(std::chrono::milliseconds(20)) ||
            std::chrono::steady_clock::now() > deadline) {
            return nullptr;
        }
    }
    return trayHost;
}

ChildProcess::ChildProcess(const std::string& path, const EnvironmentChanges& environment,
                           const std::vector<std::string>& arguments) {
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        return;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    auto variables = changedEnvironment(environment);
    std::vector<char*> envp;
    for (auto& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    startedAt_ = Clock::now();
    if (posix_spawnp(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
}

ChildProcess::~ChildProcess() {
    terminate();
    if (out_ >= 0) {
        close(out_);
    }
    if (err_ >= 0) {
        close(err_);
    }
}

void ChildProcess::terminate() {
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGTERM);
        reap(0);
    }
}

void ChildProcess::reap(int options) {
    int status = 0;
    if (pid_ <= 0 || ended_ || waitpid(pid_, &status, options) != pid_) {
        return;
    }
    ended_ = true;
    if (WIFEXITED(status)) {
        exitStatus_ = WEXITSTATUS(status);
    }
}

bool ChildProcess::readSome(std::chrono::milliseconds limit) {
    if (out_ < 0 && err_ < 0) {
        return false;
    }
    // poll skips a stream already closed (negative descriptor).
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(limit.count())) <= 0) {
        return true;
    }
    for (const auto& fd : fds) {
        if (fd.fd < 0 || fd.revents == 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = read(fd.fd, buffer, sizeof buffer);
        const bool isOutput = fd.fd == out_;
        bytesRead_ += n > 0 ? static_cast<std::size_t>(n) : 0;
        if (n <= 0) {
            if (n == 0 || errno != EINTR) {
                close(fd.fd);
                (isOutput ? out_ : err_) = -1;
            }
            continue;
        }
        if (isOutput) {
            appendOutput(std::string_view(buffer, static_cast<std::size_t>(n)));
        } else {
            errors_.append(buffer, static_cast<std::size_t>(n));
        }
    }
    return true;
}

// A child that writes much blocks once the pipe is full: read until nothing more is there.
void ChildProcess::readAvailable() {
    std::size_t before = 0;
    do {
        before = bytesRead_;
        readSome(std::chrono::milliseconds(0));
    } while (bytesRead_ != before);
}

void ChildProcess::appendOutput(std::string_view text) {
    pendingOut_.append(text);
    for (auto end = pendingOut_.find('\n'); end != std::string::npos;
         end = pendingOut_.find('\n')) {
        lines_.push_back({pendingOut_.substr(0, end), Clock::now()});
        pendingOut_.erase(0, end + 1);
    }
}

std::optional<std::string> ChildProcess::waitForLine(const std::string& prefix,
                                                     std::chrono::milliseconds limit) {
    std::size_t seen = 0;
    std::optional<std::string> found;
    readUntil(limit, [&] {
        for (; seen < lines_.size() && !found; ++seen) {
            if (lines_[seen].text.starts_with(prefix)) {
                found = lines_[seen].text;
            }
        }
        return found.has_value();
    });
    return found;
}

bool ChildProcess::waitForLineCount(std::size_t count, std::chrono::milliseconds limit) {
    return readUntil(limit, [&] { return lines_.size() >= count; });
}

bool ChildProcess::readUntil(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || !readSome(left)) {
            return false;
        }
    }
    return true;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (started() && !ended_ && Clock::now() < deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Both streams end when the child does; then waiting for it cannot block for long.
        reap(readSome(left) ? WNOHANG : 0);
    }
    return exitStatus_;
}

std::vector<std::string> ChildProcess::lineTexts() const {
    std::vector<std::string> texts;
    for (const auto& line : lines_) {
        texts.push_back(line.text);
    }
    return texts;
}

}  // namespace keyturn::testing
