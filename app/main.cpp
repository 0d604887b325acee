#include <cstdio>

#include "app/startup.h"
#include "platform/linux/linux_backend.h"
#include "platform/linux/single_instance.h"

int main(int argc, char** argv) {
    using keyturn::platform::SingleInstanceLock;
    // Before anything else: a second instance must not touch the display or the settings.
    const SingleInstanceLock lock(keyturn::platform::singleInstanceLockPath());
    if (lock.state() == SingleInstanceLock::State::heldElsewhere) {
        std::fputs("Orvane Keyturn is already running for this user and display.\n", stderr);
        return 1;
    }
    const keyturn::platform::LinuxBackend backend(argc, argv);
    return keyturn::runApplication();
}
