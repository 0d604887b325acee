#include "platform/linux/input_sources/ibus/ibus_address.h"

#include <fstream>
#include <sstream>

#include "platform/linux/posix/environment.h"

namespace keyturn::platform::input_sources::ibus {

namespace {

// The variable's value; none when it is unset or empty.
std::optional<std::string> variable(const char* name) {
    std::string value = posix::environmentValue(name);
    return value.empty() ? std::nullopt : std::optional(std::move(value));
}

std::optional<std::string> fileContent(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        return std::nullopt;
    }
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

std::string machineId() {
    for (const char* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        if (const auto content = fileContent(path); content && !content->empty()) {
            return firstLine(*content);
        }
    }
    return "";
}

// "host:number.screen" as the host (or "unix") and the number.
std::string hostAndNumber(const std::string& display) {
    const auto colon = display.find(':');
    std::string host = display.substr(0, colon);
    std::string number = colon == std::string::npos ? "0" : display.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    return (host.empty() ? "unix" : host) + "-" + number;
}

}  // namespace

AddressEnvironment addressEnvironmentOfProcess() {
    const auto home = variable("HOME");
    return {
        .ibusAddress = variable("IBUS_ADDRESS"),
        .ibusAddressFile = variable("IBUS_ADDRESS_FILE"),
        .waylandDisplay = variable("WAYLAND_DISPLAY"),
        .display = variable("DISPLAY"),
        .configHome = variable("XDG_CONFIG_HOME").value_or(home.value_or("") + "/.config"),
        .machineId = machineId(),
    };
}

std::string addressFilePath(const AddressEnvironment& environment) {
    if (environment.ibusAddressFile) {
        return *environment.ibusAddressFile;
    }
    const std::string place = environment.waylandDisplay
                                  ? "unix-" + *environment.waylandDisplay
                                  : hostAndNumber(environment.display.value_or(":0"));
    return environment.configHome + "/ibus/bus/" + environment.machineId + "-" + place;
}

std::optional<DaemonAddress> parseAddressFile(const std::string& content) {
    DaemonAddress result;
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("IBUS_ADDRESS=")) {
            result.address = line.substr(std::string("IBUS_ADDRESS=").size());
        } else if (line.starts_with("IBUS_DAEMON_PID=")) {
            result.pid = std::atoi(line.c_str() + std::string("IBUS_DAEMON_PID=").size());
        }
    }
    if (result.address.empty()) {
        return std::nullopt;
    }
    return result;
}

std::optional<DaemonAddress> daemonAddress(const AddressEnvironment& environment) {
    if (environment.ibusAddress) {
        return DaemonAddress{*environment.ibusAddress, 0};
    }
    const auto content = fileContent(addressFilePath(environment));
    return content ? parseAddressFile(*content) : std::nullopt;
}

}  // namespace keyturn::platform::input_sources::ibus
