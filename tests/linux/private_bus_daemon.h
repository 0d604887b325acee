#pragma once

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/types.h>

namespace keyturn::testing {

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
