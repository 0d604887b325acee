// The helper's system-call filter, installed in a child process that then tries one call:
// what the helper needs goes through, and opening for writing, a device grab, executable
// memory, starting a program or writing elsewhere than the socket and standard error ends the
// process.

#include "platform/linux/modkeys/syscall_filter.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace keyturn::platform::modkeys {
namespace {

#ifdef __SANITIZE_ADDRESS__
// The address sanitizer's runtime writes to pipes of its own, so its builds let every write
// through.
constexpr int kWriteElsewhere = 0;
#else
constexpr int kWriteElsewhere = -SIGSYS;
#endif

// How a child that installed the filter and then made the call ended: its exit status, or
// -signal.
int afterTheFilter(int (*call)(int socket)) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
        return -1000;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!restrictSystemCalls(ends[1])) {
            ::_exit(100);
        }
        // Straight to the kernel: nothing of the C library's or a sanitizer's exit runs.
        ::syscall(SYS_exit_group, call(ends[1]));
    }
    ::close(ends[0]);
    ::close(ends[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(SyscallFilterTest, AllowsReadingAndTheSocketAndNothingThatWritesOrRuns) {
    struct Case {
        const char* name;
        int (*call)(int socket);
        int ending;
    };
    const Case cases[] = {
        {"read-only open and read",
         [](int) {
             char byte;
             const int file = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
             return file >= 0 && ::read(file, &byte, 1) == 1 ? 0 : 1;
         },
         0},
        {"a record on the socket",
         [](int socket) { return ::send(socket, "\1\0", 2, 0) == 2 ? 0 : 1; }, 0},
        {"memory",
         [](int) {
             void* memory =
                 ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             return memory != MAP_FAILED && ::munmap(memory, 4096) == 0 ? 0 : 1;
         },
         0},
        {"open for writing",
         [](int) { return ::open("/dev/null", O_WRONLY | O_CLOEXEC) >= 0 ? 0 : 1; }, -SIGSYS},
        {"open for reading and writing",
         [](int) { return ::open("/dev/null", O_RDWR | O_CLOEXEC) >= 0 ? 0 : 1; }, -SIGSYS},
        {"a device grab", [](int socket) { return ::ioctl(socket, EVIOCGRAB, 1); }, -SIGSYS},
        {"executable memory",
         [](int) {
             return ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1,
                           0) != MAP_FAILED
                        ? 0
                        : 1;
         },
         -SIGSYS},
        {"starting a program",
         [](int) {
             char* const argv[] = {nullptr};
             return ::execve("/bin/true", argv, argv);
         },
         -SIGSYS},
        {"writing to standard output",
         [](int) { return ::write(STDOUT_FILENO, "", 0) == 0 ? 0 : 1; }, kWriteElsewhere},
        {"a new socket", [](int) { return ::socket(AF_UNIX, SOCK_STREAM, 0) >= 0 ? 0 : 1; },
         -SIGSYS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(afterTheFilter(c.call), c.ending) << c.name;
    }
}

}  // namespace
}  // namespace keyturn::platform::modkeys
