#include "platform/linux/posix/socket_child.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace keyturn::platform::posix {

namespace {

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void execWithSocket(char* const* argv, int socket, int descriptor) {
    if (socket == descriptor) {
        ::fcntl(descriptor, F_SETFD, 0);
    } else if (::dup2(socket, descriptor) < 0) {
        ::_exit(127);
    }
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0) {
        ::dup2(nothing, STDIN_FILENO);
    }
    char* const environment[] = {nullptr};
    ::execve(argv[0], argv, environment);
    ::_exit(127);
}

}  // namespace

std::optional<SocketChild> startWithSocket(const std::vector<std::string>& arguments,
                                           int descriptor) {
    int ends[2];
    if (arguments.empty() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        execWithSocket(argv.data(), ends[1], descriptor);
    }
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return std::nullopt;
    }
    return SocketChild{pid, ends[0]};
}

std::optional<int> endChild(pid_t pid, int milliseconds) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + std::chrono::milliseconds(milliseconds);
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
        }
        if (ended < 0) {
            return std::nullopt;
        }
        if (steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
}

}  // namespace keyturn::platform::posix
