#include "platform/linux/input_sources/sway/sway_keyboard_layouts.h"

#include <utility>

#include "platform/linux/input_sources/sockets/socket_presence.h"
#include "platform/linux/input_sources/sway/sway_inputs.h"
#include "platform/linux/input_sources/sway/sway_ipc.h"
#include "platform/linux/posix/environment.h"

namespace keyturn::platform::input_sources::sway {

namespace {

std::string socketFromEnvironment() {
    return posix::environmentValue("SWAYSOCK");
}

// The first keyboard whose layouts all have names.
std::optional<KeyboardLayouts> firstKeyboard(const SocketReply& reply) {
    const auto keyboards = reply.text ? keyboardsFromInputs(*reply.text) : std::nullopt;
    if (!keyboards || keyboards->empty()) {
        return std::nullopt;
    }
    // sway names a layout by its description ("English (US)").
    const SwayKeyboard& keyboard = keyboards->front();
    return KeyboardLayouts{keyboard.layoutNames, keyboard.activeIndex, keyboard.layoutNames};
}

}  // namespace

SwayKeyboardLayouts::SwayKeyboardLayouts(std::string socketPath)
    : CompositorLayouts("sway IPC", "sway:"), socketPath_(std::move(socketPath)) {}

std::optional<UnixSocket> SwayKeyboardLayouts::subscribeToInputEvents() {
    const Deadline deadline = turnDeadline();
    UnixSocket socket(socketPath_, deadline);
    const SocketReply reply =
        exchangeIpcMessage(socket, IpcType::subscribe, R"(["input"])", deadline);
    if (!reply.text || reply.text->find("true") == std::string::npos) {
        reportFailure("subscribe", reply.text ? *reply.text : reply.failure);
        return std::nullopt;
    }
    return socket;
}

void SwayKeyboardLayouts::takeEvents(std::string_view) {
    forget();
    tellCurrent();
}

std::optional<LayoutSnapshot> SwayKeyboardLayouts::readSnapshot() {
    watchEvents([this] { return subscribeToInputEvents(); });
    const SocketReply reply = requestIpc(socketPath_, IpcType::getInputs, "", turnDeadline());
    return snapshotFrom("get_inputs", reply, firstKeyboard(reply),
                        "no keyboard with named layouts");
}

// The identifier is quoted, as sway splits commands at commas and semicolons.
bool SwayKeyboardLayouts::requestLayout(unsigned index) {
    const std::string command =
        "input \"type:keyboard\" xkb_switch_layout " + std::to_string(index);
    const SocketReply reply = requestIpc(socketPath_, IpcType::runCommand, command, turnDeadline());
    return commandCarriedOut(command, reply, reply.text && commandsSucceeded(*reply.text));
}

ProviderCandidate swayCandidate() {
    return {
        .name = "sway",
        .description = "sway keyboard layouts",
        .present = [] { return socketOfUser(socketFromEnvironment()); },
        .make = [] { return std::make_unique<SwayKeyboardLayouts>(socketFromEnvironment()); },
        .watch =
            [](std::function<void()> changed) {
                return watchSocket(socketFromEnvironment(), std::move(changed));
            },
    };
}

}  // namespace keyturn::platform::input_sources::sway
