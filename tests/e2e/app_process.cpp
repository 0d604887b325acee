/*
 * Runs a child program with its standard output and standard error on two pipes, and turns the
 * output into time-stamped lines. The constructor spawns the child; nothing is read in the
 * background, so text arrives only while a caller waits. The waiting calls loop over readSome,
 * which hands output to appendOutput and keeps error text whole. The child's end is collected in
 * reap alone, and ended_ records that its pid is no longer to be used.
 */
#include "app_process.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace keyturn::testing {

namespace {

// Names in changes are left out of the copy first and those with a value appended after, so no
// changed name appears twice. With LANG=C inherited and LANG mapped to en_US.UTF-8, only the new
// entry remains.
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

ChildProcess::ChildProcess(const std::string& path, const EnvironmentChanges& environment,
                           const std::vector<std::string>& arguments) {
    int out[2];
    int err[2];
    // The child's copies made by dup2 lose O_CLOEXEC and stay open. The original descriptors close
    // on exec, so another child cannot hold a write end and delay end of file.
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
        // envp points into the strings of variables, which must therefore stay unchanged until the
        // spawn.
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
    // While the parent held a write end, the pipes would never report end of file.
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
    // Once reaped, the pid may belong to another process, hence the check of ended_ before the
    // signal.
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGTERM);
        reap(0);
    }
}

void ChildProcess::reap(int options) {
    int status = 0;
    // With WNOHANG, waitpid gives 0 for a child still running, which leaves the state untouched.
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
    // A timeout or an interrupted poll counts as true: the streams may still bring more.
    if (poll(fds, 2, static_cast<int>(limit.count())) <= 0) {
        return true;
    }
    for (const auto& fd : fds) {
        // A hang-up without POLLIN also gets through, so that read returns 0 and the stream is
        // closed below.
        if (fd.fd < 0 || fd.revents == 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = read(fd.fd, buffer, sizeof buffer);
        const bool isOutput = fd.fd == out_;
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

void ChildProcess::appendOutput(std::string_view text) {
    pendingOut_.append(text);
    // An unfinished line waits for its newline: "ab\ncd" stores "ab" and keeps "cd" pending.
    for (auto end = pendingOut_.find('\n'); end != std::string::npos;
         end = pendingOut_.find('\n')) {
        lines_.push_back({pendingOut_.substr(0, end), Clock::now()});
        pendingOut_.erase(0, end + 1);
    }
}

std::optional<std::string> ChildProcess::waitForLine(const std::string& prefix,
                                                     std::chrono::milliseconds limit) {
    // Starts at the first line ever stored, so a line read before this call matches too.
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
    // The condition is tested before the clock, so one already met succeeds even with a limit of
    // zero.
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
