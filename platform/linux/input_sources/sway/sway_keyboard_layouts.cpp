#include "platform/linux/input_sources/sway/sway_keyboard_layouts.h"

#include <utility>

#include "platform/linux/input_sources/sway/sway_inputs.h"
#include "platform/linux/input_sources/sway/sway_ipc.h"
#include "platform/linux/posix/environment.h"

namespace keyturn::platform::input_sources::sway {

namespace {

std::string socketFromEnvironment() {
    return posix::environmentValue("SWAYSOCK");
}

// The first keyboard whose layouts all have names.
std::optional<KeyboardLayouts> firstKeyboard(const std::optional<std::string>& reply) {
    const auto keyboards = reply ? keyboardsFromInputs(*reply) : std::nullopt;
    if (!keyboards || keyboards->empty()) {
        return std::nullopt;
    }
    return KeyboardLayouts{keyboards->front().layoutNames, keyboards->front().activeIndex};
}

}  // namespace

SwayKeyboardLayouts::SwayKeyboardLayouts(std::string socketPath)
    : CompositorLayouts("sway IPC", "sway:"), socketPath_(std::move(socketPath)) {}

std::optional<UnixSocket> SwayKeyboardLayouts::subscribeToInputEvents() {
    const Deadline deadline = exchangeDeadline();
    UnixSocket socket(socketPath_, deadline);
    const auto reply = exchangeIpcMessage(socket, IpcType::subscribe, R"(["input"])", deadline);
    if (!reply || reply->find("true") == std::string::npos) {
        return std::nullopt;
    }
    return socket;
}

void SwayKeyboardLayouts::takeEvents(std::string_view) {
    forget();
}

std::optional<LayoutSnapshot> SwayKeyboardLayouts::readSnapshot() {
    watchEvents([this] { return subscribeToInputEvents(); });
    const auto reply = requestIpc(socketPath_, IpcType::getInputs, "", exchangeDeadline());
    return snapshotFrom("get_inputs", reply, firstKeyboard(reply),
                        "no keyboard with named layouts");
}

// The identifier is quoted, as sway splits commands at commas and semicolons.
bool SwayKeyboardLayouts::requestLayout(unsigned index) {
    const std::string command =
        "input \"type:keyboard\" xkb_switch_layout " + std::to_string(index);
    const auto reply = requestIpc(socketPath_, IpcType::runCommand, command, exchangeDeadline());
    return commandCarriedOut(command, reply, reply && commandsSucceeded(*reply));
}

ProviderCandidate swayCandidate() {
    return {
        .name = "sway",
        .description = "sway keyboard layouts",
        .present = [] { return !socketFromEnvironment().empty(); },
        .make = [] { return std::make_unique<SwayKeyboardLayouts>(socketFromEnvironment()); },
        .watch = nullptr,
    };
}

}  // namespace keyturn::platform::input_sources::sway
