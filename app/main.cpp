#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/app_controller.h"
#include "app/command_line.h"
#include "app/startup.h"
#include "platform/linux/input_sources/session_candidates.h"
#include "platform/linux/linux_backend.h"
#include "platform/linux/qt_application.h"
#include "platform/linux/single_instance.h"
#include "platform/linux/x11/x_server_name.h"

namespace {

// The running one shows its Preferences: a second start is how users look for it.
int handOverToRunningInstance(const std::string& lockPath) {
    using keyturn::platform::Ring;
    const Ring ring = keyturn::platform::ringRunningInstance(lockPath);
    const char* outcome = ".";
    if (ring == Ring::noDoorbell) {
        outcome = ", but it cannot be reached.";
    } else if (ring == Ring::noAnswer) {
        outcome = ", but it did not answer: it is stopped or hung.";
    }
    std::fprintf(stderr, "Orvane Keyturn is already running for this user and display%s\n",
                 outcome);
    return ring == Ring::answered ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Help, version and mistakes end here, before anything else starts.
    const keyturn::CommandLineRequest request = keyturn::readCommandLine(
        {argv + 1, argv + argc}, keyturn::platform::input_sources::inputSourceChoices());
    if (request.exitStatus) {
        std::fputs(request.text.c_str(), *request.exitStatus == 0 ? stdout : stderr);
        return *request.exitStatus;
    }
    for (const auto& [name, value] : request.environment) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    // Nothing to show the status item and windows on: the program would run unseen.
    if (!keyturn::platform::hasDisplayToOpen()) {
        std::fputs(
            "Orvane Keyturn cannot start: there is no display (neither DISPLAY nor "
            "WAYLAND_DISPLAY is set).\n",
            stderr);
        return 1;
    }
    using keyturn::platform::SingleInstanceLock;
    // Before anything else: a second instance must not touch the settings or show anything.
    // The lock names the X server that DISPLAY reaches, not the text of DISPLAY.
    const auto server = keyturn::platform::x11::displayServerName();
    if (!server) {
        std::fprintf(stderr, "Orvane Keyturn cannot open the X display %s.\n",
                     std::getenv("DISPLAY"));
        return 1;
    }
    const auto lockPath = keyturn::platform::singleInstanceLockPath(*server);
    std::optional<SingleInstanceLock> lock;
    if (lockPath) {
        lock.emplace(*lockPath);
    }
    switch (lock ? lock->state() : SingleInstanceLock::State::unavailable) {
        case SingleInstanceLock::State::heldElsewhere:
            return handOverToRunningInstance(*lockPath);
        case SingleInstanceLock::State::unavailable:
            std::fprintf(stderr, "Cannot lock %s; not checking for another instance.\n",
                         lockPath.value_or("(no private directory of this user)").c_str());
            break;
        case SingleInstanceLock::State::acquired:
            break;
    }
    const keyturn::platform::LinuxBackend backend(argc, argv);
    const std::unique_ptr<keyturn::platform::InstanceDoorbell> doorbell =
        lock && lock->state() == SingleInstanceLock::State::acquired
            ? std::make_unique<keyturn::platform::InstanceDoorbell>(
                  *lockPath,
                  [] {
                      if (keyturn::appController) {
                          keyturn::appController->openPreferences();
                      }
                  })
            : nullptr;
    return keyturn::runApplication();
}
