#include "platform/linux/modkeys/syscall_filter.h"

#include <fcntl.h>
#include <initializer_list>
#include <linux/ioctl.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <unistd.h>

namespace keyturn::platform::modkeys {

namespace {

// Needed with no condition: memory, waiting, reading what is open, closing, ending, and what
// reading logind's and udev's files and directories takes.
constexpr int kAllowed[] = {
    SCMP_SYS(read),       SCMP_SYS(recvmsg),      SCMP_SYS(recvfrom),      SCMP_SYS(poll),
    SCMP_SYS(ppoll),      SCMP_SYS(close),        SCMP_SYS(fstat),         SCMP_SYS(newfstatat),
    SCMP_SYS(statx),      SCMP_SYS(lseek),        SCMP_SYS(getdents64),    SCMP_SYS(readlink),
    SCMP_SYS(readlinkat), SCMP_SYS(brk),          SCMP_SYS(munmap),        SCMP_SYS(mremap),
    SCMP_SYS(madvise),    SCMP_SYS(getrandom),    SCMP_SYS(clock_gettime), SCMP_SYS(exit),
    SCMP_SYS(exit_group), SCMP_SYS(rt_sigreturn),
};

#ifdef __SANITIZE_ADDRESS__
// Sanitizer builds only (never installed): the address sanitizer's runtime finds whether
// memory can be read by writing it into a pipe of its own, and takes its signal stack down
// at exit.
constexpr int kSanitizerRuntime[] = {SCMP_SYS(pipe), SCMP_SYS(pipe2), SCMP_SYS(write),
                                     SCMP_SYS(sigaltstack)};
#endif

// The device controls that only read: type 'E' with the read direction (EVIOCGKEY, EVIOCGLED,
// EVIOCGBIT ...). EVIOCGRAB and every control that changes a device are writes.
constexpr unsigned long kControlMask =
    (_IOC_DIRMASK << _IOC_DIRSHIFT) | (_IOC_TYPEMASK << _IOC_TYPESHIFT);
constexpr unsigned long kReadingControl = (_IOC_READ << _IOC_DIRSHIFT) | ('E' << _IOC_TYPESHIFT);

bool allow(scmp_filter_ctx filter, int call, std::initializer_list<scmp_arg_cmp> conditions) {
    return seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, call,
                                  static_cast<unsigned>(conditions.size()),
                                  conditions.begin()) == 0;
}

bool addRules(scmp_filter_ctx filter, int socket) {
    bool added = true;
    for (const int call : kAllowed) {
        added &= allow(filter, call, {});
    }
#ifdef __SANITIZE_ADDRESS__
    for (const int call : kSanitizerRuntime) {
        added &= allow(filter, call, {});
    }
#endif
    // Files open read-only.
    added &= allow(filter, SCMP_SYS(openat), {SCMP_A2(SCMP_CMP_MASKED_EQ, O_ACCMODE, O_RDONLY)});
    added &= allow(filter, SCMP_SYS(open), {SCMP_A1(SCMP_CMP_MASKED_EQ, O_ACCMODE, O_RDONLY)});
    // Memory, never executable: no code can be loaded.
    added &= allow(filter, SCMP_SYS(mmap), {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
    // Opening a directory asks for its flags and sets close-on-exec.
    for (const int command : {F_GETFL, F_SETFD}) {
        added &= allow(filter, SCMP_SYS(fcntl),
                       {SCMP_A1(SCMP_CMP_EQ, static_cast<scmp_datum_t>(command))});
    }
    added &= allow(filter, SCMP_SYS(ioctl),
                   {SCMP_A1(SCMP_CMP_MASKED_EQ, kControlMask, kReadingControl)});
    for (const int call : {SCMP_SYS(write), SCMP_SYS(sendto)}) {
        for (const int descriptor : {socket, STDERR_FILENO}) {
            added &=
                allow(filter, call, {SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(descriptor))});
        }
    }
    return added;
}

}  // namespace

bool restrictSystemCalls(int socket) {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!filter) {
        return false;
    }
    const bool installed = addRules(filter, socket) && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return installed;
}

}  // namespace keyturn::platform::modkeys
