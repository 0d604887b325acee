#include "platform/linux/input_sources/ibus/daemon_handshake.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <unistd.h>

#include "platform/linux/input_sources/input_source_provider.h"
#include "platform/linux/input_sources/sockets/unix_socket.h"

namespace keyturn::platform::input_sources::ibus {

namespace {

// The value of key in an address's comma-separated "key=value" list after "unix:".
std::optional<std::string> addressValue(const std::string& address, const std::string& key) {
    const std::string prefix = "unix:";
    if (!address.starts_with(prefix)) {
        return std::nullopt;
    }
    std::string_view rest = std::string_view(address).substr(prefix.size());
    while (!rest.empty()) {
        const std::string_view pair = rest.substr(0, rest.find(','));
        if (pair.starts_with(key + "=")) {
            return std::string(pair.substr(key.size() + 1));
        }
        rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
    }
    return std::nullopt;
}

// The uid in decimal, each digit as two hex digits, as EXTERNAL authentication wants it.
std::string hexUid() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char digit : std::to_string(geteuid())) {
        hex += kDigits[static_cast<unsigned char>(digit) >> 4];
        hex += kDigits[static_cast<unsigned char>(digit) & 0xf];
    }
    return hex;
}

}  // namespace

std::optional<std::string> socketOfAddress(const std::string& address) {
    if (auto path = addressValue(address, "path")) {
        return path;
    }
    if (auto name = addressValue(address, "abstract")) {
        return '\0' + *name;
    }
    return std::nullopt;
}

// The daemon's "OK <guid>" to our EXTERNAL credentials is all that is waited for; the
// connection is dropped after it.
bool daemonAnswersHandshake(const std::string& address) {
    const auto socketPath = socketOfAddress(address);
    if (!socketPath) {
        return false;
    }
    const Deadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongestCallMilliseconds);
    UnixSocket socket(*socketPath, deadline);
    const std::string greeting = std::string(1, '\0') + "AUTH EXTERNAL " + hexUid() + "\r\n";
    return socket.writeAll(greeting, deadline) && socket.readExactly(3, deadline) == "OK ";
}

}  // namespace keyturn::platform::input_sources::ibus
