#include "platform/linux/input_sources/sway/sway_ipc.h"

#include <cstring>
#include <utility>

namespace keyturn::platform::input_sources::sway {

namespace {

constexpr std::string_view kMagic = "i3-ipc";
constexpr std::size_t kHeaderSize = kMagic.size() + 2 * sizeof(std::uint32_t);
constexpr std::uint32_t kEventBit = 0x80000000u;

std::uint32_t wordAt(const std::string& header, std::size_t offset) {
    std::uint32_t word = 0;
    std::memcpy(&word, header.data() + offset, sizeof word);
    return word;
}

}  // namespace

std::string encodeIpcMessage(IpcType type, std::string_view payload) {
    const auto length = static_cast<std::uint32_t>(payload.size());
    const auto code = static_cast<std::uint32_t>(type);
    std::string message(kMagic);
    message.append(reinterpret_cast<const char*>(&length), sizeof length);
    message.append(reinterpret_cast<const char*>(&code), sizeof code);
    message.append(payload);
    return message;
}

// Events that arrive on a subscribed connection before the reply are skipped. A reply's
// length is checked before its body is read, so an overlong one costs nothing.
SocketReply exchangeIpcMessage(UnixSocket& socket, IpcType type, std::string_view payload,
                               Deadline deadline) {
    if (!socket.writeAll(encodeIpcMessage(type, payload), deadline)) {
        return {std::nullopt, socket.failure()};
    }
    while (true) {
        const auto header = socket.readExactly(kHeaderSize, deadline);
        if (!header || !header->starts_with(kMagic)) {
            return {std::nullopt, header ? "not an i3-ipc reply" : socket.failure()};
        }
        const std::uint32_t length = wordAt(*header, kMagic.size());
        const std::uint32_t replyType = wordAt(*header, kMagic.size() + sizeof(std::uint32_t));
        if (length > kLongestReplyBytes) {
            return {std::nullopt,
                    "reply of " + std::to_string(length) + " bytes, longer than 1 MiB, refused"};
        }
        auto body = socket.readExactly(length, deadline);
        if (!body || replyType == static_cast<std::uint32_t>(type)) {
            return {std::move(body), socket.failure()};
        }
        if ((replyType & kEventBit) == 0) {
            return {std::nullopt, "a reply of another type"};
        }
    }
}

SocketReply requestIpc(const std::string& socketPath, IpcType type, std::string_view payload,
                       Deadline deadline) {
    UnixSocket socket(socketPath, deadline);
    return exchangeIpcMessage(socket, type, payload, deadline);
}

}  // namespace keyturn::platform::input_sources::sway
