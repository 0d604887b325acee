#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/input_sources/sockets/unix_socket.h"

namespace keyturn::platform::input_sources::sway {

// The message types of sway's IPC that the layouts need.
enum class IpcType : std::uint32_t {
    runCommand = 0,
    subscribe = 2,
    getInputs = 100,
};

// One message: the magic "i3-ipc", the payload's length and the type (both 32-bit, in this
// machine's byte order), then the payload.
std::string encodeIpcMessage(IpcType type, std::string_view payload);

// Sends one message on the connection and reads the reply of the same type; its payload, or
// why there is none: the socket failed, the deadline passed, the reply is longer than
// kLongestReplyBytes or is not one of sway's.
SocketReply exchangeIpcMessage(UnixSocket& socket, IpcType type, std::string_view payload,
                               Deadline deadline);

// The same on a connection of its own to the socket at the path.
SocketReply requestIpc(const std::string& socketPath, IpcType type, std::string_view payload,
                       Deadline deadline);

}  // namespace keyturn::platform::input_sources::sway
