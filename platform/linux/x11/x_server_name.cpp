#include "platform/linux/x11/x_server_name.h"

#include <X11/Xlib.h>
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "platform/linux/x11/x_display.h"

namespace keyturn::platform::x11 {

namespace {

std::string unixSocketName(const sockaddr_un& address, socklen_t length) {
    const std::size_t size = length - offsetof(sockaddr_un, sun_path);
    std::string path(address.sun_path, std::min(size, sizeof(address.sun_path)));
    // An abstract name starts with a zero byte; it names the same server as the file.
    if (!path.empty() && path.front() == '\0') {
        path.erase(0, 1);
    }
    return path.substr(0, path.find('\0'));
}

std::string networkName(const sockaddr_storage& address) {
    char host[INET6_ADDRSTRLEN] = {};
    unsigned port = 0;
    if (address.ss_family == AF_INET) {
        const auto& inet = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &inet.sin_addr, host, sizeof(host));
        port = ntohs(inet.sin_port);
    } else {
        const auto& inet6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &inet6.sin6_addr, host, sizeof(host));
        port = ntohs(inet6.sin6_port);
    }
    return std::string(host) + ":" + std::to_string(port);
}

}  // namespace

std::optional<std::string> displayServerName() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return std::string();
    }
    const DisplayPtr connection = openDisplay();
    if (!connection) {
        return std::nullopt;
    }
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (getpeername(ConnectionNumber(connection.get()), reinterpret_cast<sockaddr*>(&address),
                    &length) != 0) {
        return std::string(DisplayString(connection.get()));
    }
    if (address.ss_family == AF_UNIX) {
        return unixSocketName(reinterpret_cast<const sockaddr_un&>(address), length);
    }
    return networkName(address);
}

}  // namespace keyturn::platform::x11
