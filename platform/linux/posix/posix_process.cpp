#include "platform/linux/posix/posix_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <utility>
#include <vector>

namespace keyturn::platform::posix {

namespace {

// Writes all of text unless the descriptor fails; the failure is ignored.
void writeIgnoringErrors(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t count = ::write(fd, text.data(), text.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
}

}  // namespace

PosixProcess::PosixProcess(std::string firstArgument) : firstArgument_(std::move(firstArgument)) {
    std::signal(SIGPIPE, SIG_IGN);
}

void PosixProcess::writeStandardOutput(std::string_view text) {
    writeIgnoringErrors(STDOUT_FILENO, text);
}

void PosixProcess::writeStandardError(std::string_view text) {
    writeIgnoringErrors(STDERR_FILENO, text);
}

void PosixProcess::exit(int status) {
    std::exit(status);
}

std::string runningExecutablePath(const std::string& firstArgument) {
    std::vector<char> buffer(4096);
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return firstArgument;
    }
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace keyturn::platform::posix
