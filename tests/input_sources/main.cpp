// One QCoreApplication and one stand-in session for the whole program: Qt's session bus
// connection is made once per process, so the bus it reaches must be there before it is.

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>

#include "input_sources/stand_in_session.h"
#include "linux/private_bus_daemon.h"
#include "linux/scratch_directory.h"

namespace keyturn::testing {

namespace {

const StandInSession* session = nullptr;

// A bus that would start these services on demand.
std::string busConfiguration(const ScratchDirectory& scratch, const std::string& bus,
                             std::initializer_list<const char*> services) {
    const std::string folder = scratch.makeDirectory(bus + "-services");
    for (const std::string service : services) {
        scratch.write(bus + "-services/" + service + ".service",
                      activatableService(service, scratch.path("started/" + service)));
    }
    return scratch.write(bus + ".conf", sessionBusConfiguration(folder));
}

}  // namespace

const StandInSession& standInSession() {
    return *session;
}

bool anyServiceStarted() {
    return !std::filesystem::is_empty(session->startedFolder);
}

}  // namespace keyturn::testing

int main(int argc, char** argv) {
    using namespace keyturn::testing;
    ScratchDirectory scratch;
    for (const char* variable :
         {"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "XDG_CURRENT_DESKTOP",
          "HYPRLAND_INSTANCE_SIGNATURE", "IBUS_ADDRESS_FILE", "KEYTURN_INPUT_SOURCES"}) {
        ::unsetenv(variable);
    }
    ::setenv("XDG_CONFIG_HOME", scratch.makeDirectory("config").c_str(), 1);
    ::setenv("GSETTINGS_BACKEND", "keyfile", 1);
    const PrivateBusDaemon sessionBus(
        "--config-file=" +
        busConfiguration(scratch, "session", {"org.fcitx.Fcitx5", "org.kde.keyboard"}));
    const PrivateBusDaemon ibusBus("--config-file=" +
                                   busConfiguration(scratch, "ibus", {"org.freedesktop.IBus"}));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus.address().c_str(), 1);
    ::setenv("IBUS_ADDRESS", ibusBus.address().c_str(), 1);
    const StandInSession standIns{sessionBus.address(), ibusBus.address(),
                                  scratch.makeDirectory("sockets"),
                                  scratch.makeDirectory("started")};
    session = &standIns;

    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
