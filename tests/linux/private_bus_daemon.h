#pragma once

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/types.h>

namespace keyturn::testing {

// A session bus's configuration whose activatable services are the files in servicesFolder.
// Its socket is elsewhere: the bus removes it while it ends, perhaps after the folder went.
inline std::string sessionBusConfiguration(const std::string& servicesFolder) {
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
           "<auth>EXTERNAL</auth><servicedir>" +
           servicesFolder +
           "</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
           "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
           "</busconfig>\n";
}

// The service file of a service the bus would start on demand: starting it makes startedFile.
inline std::string activatableService(const std::string& service, const std::string& startedFile) {
    return "[D-BUS Service]\nName=" + service + "\nExec=/usr/bin/touch " + startedFile + "\n";
}

// A dbus-daemon of the test's own, ended with this object.
class PrivateBusDaemon {
public:
    // options: how the bus is made, e.g. "--session" or "--config-file=<path>".
    explicit PrivateBusDaemon(const std::string& options) {
        const std::string command = "dbus-daemon --fork --print-address=1 --print-pid=1 " + options;
        if (std::FILE* daemon = ::popen(command.c_str(), "r")) {
            char address[512] = {};
            unsigned pid = 0;
            if (std::fscanf(daemon, "%511s %u", address, &pid) == 2) {
                address_ = address;
                pid_ = static_cast<pid_t>(pid);
            }
            ::pclose(daemon);
        }
    }
    ~PrivateBusDaemon() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
        }
    }
    PrivateBusDaemon(const PrivateBusDaemon&) = delete;
    PrivateBusDaemon& operator=(const PrivateBusDaemon&) = delete;

    // Empty when the daemon did not start.
    const std::string& address() const { return address_; }

private:
    std::string address_;
    pid_t pid_ = -1;
};

}  // namespace keyturn::testing
