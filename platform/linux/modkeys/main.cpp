// orvane-keyturn-modkeys: reads the keyboards of the seat its user sits in front of, and
// tells the program that started it only of the eight modifier keys and Caps Lock, on the
// socket at descriptor 3. It runs setgid "input" so that the user needs no membership in
// that group; see README.md ("Permissions") for what it can and cannot see.
//
// No argument, no environment: nothing from the caller changes what it opens.

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/modkeys/modifier_key_helper.h"
#include "platform/linux/modkeys/modifier_record.h"
#include "platform/linux/modkeys/seat_watch.h"
#include "platform/linux/modkeys/syscall_filter.h"

// Where the event devices are. A test build sets another directory; the installed helper
// always reads /dev/input.
#ifndef KEYTURN_MODKEYS_INPUT_DIRECTORY
#define KEYTURN_MODKEYS_INPUT_DIRECTORY "/dev/input"
#endif

#ifdef __SANITIZE_ADDRESS__
// Sanitizer builds only: the leak checker stops the process with ptrace from a process of its
// own at exit, which the system-call filter refuses; the other checks stay.
extern "C" const char* __lsan_default_options() {
    return "detect_leaks=0";
}
#endif

namespace {

using namespace keyturn::platform::modkeys;

bool isSocket(int descriptor) {
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && S_ISSOCK(status.st_mode);
}

int fail(const char* message, int status) {
    std::fprintf(stderr, "orvane-keyturn-modkeys: %s\n", message);
    return status;
}

}  // namespace

int main(int argc, char**) {
    // Nothing any library might look up in the environment can reach it.
    clearenv();
    if (argc != 1) {
        return fail("takes no arguments; it is started by orvane-keyturn", 2);
    }
    if (!isSocket(kHelperSocket)) {
        return fail("descriptor 3 is not a socket; it is started by orvane-keyturn", 2);
    }
    const uid_t user = getuid();
    const auto seat = seatInFrontFor(user);
    if (!seat) {
        return fail("refused: no seat's active session is this user's", 1);
    }
    ModifierKeyHelper helper(kHelperSocket, KEYTURN_MODKEYS_INPUT_DIRECTORY, *seat, user);
    if (!helper.start()) {
        return 1;
    }
    if (!restrictSystemCalls(kHelperSocket)) {
        return fail("could not restrict its system calls", 1);
    }
    // Nothing runs at exit once the filter is in place: what a library registered for then
    // (a leak checker, say) might make calls the filter refuses.
    std::_Exit(helper.run());
}
