#pragma once

#include <optional>
#include <string>

namespace keyturn::platform::input_sources::ibus {

// Where IBus's daemon serves its own bus, as the daemon publishes it for the session.
struct DaemonAddress {
    std::string address;
    // The daemon's process id as the file names it; 0 when unknown.
    int pid = 0;
};

// What the session's environment says about finding the daemon.
struct AddressEnvironment {
    std::optional<std::string> ibusAddress;      // IBUS_ADDRESS
    std::optional<std::string> ibusAddressFile;  // IBUS_ADDRESS_FILE
    std::optional<std::string> waylandDisplay;   // WAYLAND_DISPLAY
    std::optional<std::string> display;          // DISPLAY
    std::string configHome;                      // XDG_CONFIG_HOME or ~/.config
    std::string machineId;
};

AddressEnvironment addressEnvironmentOfProcess();

// The file the daemon writes its address to: IBUS_ADDRESS_FILE, or
// <config>/ibus/bus/<machine id>-<host>-<display number>, the Wayland display taking the place
// of the X one when there is one. Host "unix" stands for the local machine.
std::string addressFilePath(const AddressEnvironment& environment);

// The address and process id written in the file's "IBUS_ADDRESS=" and "IBUS_DAEMON_PID="
// lines; none without an address.
std::optional<DaemonAddress> parseAddressFile(const std::string& content);

// IBUS_ADDRESS when set (no process id then), otherwise what the address file says.
std::optional<DaemonAddress> daemonAddress(const AddressEnvironment& environment);

}  // namespace keyturn::platform::input_sources::ibus
