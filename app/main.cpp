#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/command_line.h"
#include "app/startup.h"
#include "platform/linux/linux_backend.h"
#include "platform/linux/single_instance.h"

int main(int argc, char** argv) {
    // Help, version and mistakes end here, before anything else starts.
    const keyturn::CommandLineRequest request = keyturn::readCommandLine({argv + 1, argv + argc});
    if (request.exitStatus) {
        std::fputs(request.text.c_str(), *request.exitStatus == 0 ? stdout : stderr);
        return *request.exitStatus;
    }
    for (const auto& [name, value] : request.environment) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    using keyturn::platform::SingleInstanceLock;
    // Before anything else: a second instance must not touch the display or the settings.
    const std::string lockPath = keyturn::platform::singleInstanceLockPath();
    const SingleInstanceLock lock(lockPath);
    switch (lock.state()) {
        case SingleInstanceLock::State::heldElsewhere:
            std::fputs("Orvane Keyturn is already running for this user and display.\n", stderr);
            return 1;
        case SingleInstanceLock::State::unavailable:
            std::fprintf(stderr, "Cannot lock %s; not checking for another instance.\n",
                         lockPath.c_str());
            break;
        case SingleInstanceLock::State::acquired:
            break;
    }
    const keyturn::platform::LinuxBackend backend(argc, argv);
    return keyturn::runApplication();
}
