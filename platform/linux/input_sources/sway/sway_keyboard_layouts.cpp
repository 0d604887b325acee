#include "platform/linux/input_sources/sway/sway_keyboard_layouts.h"

#include <chrono>
#include <utility>

#include "platform/api/notices.h"
#include "platform/linux/input_sources/sockets/socket_event_stream.h"
#include "platform/linux/input_sources/sway/sway_inputs.h"
#include "platform/linux/input_sources/sway/sway_ipc.h"
#include "platform/linux/posix/environment.h"

namespace keyturn::platform::input_sources::sway {

namespace {

Deadline callDeadline() {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongestCallMilliseconds);
}

void reportFailure(const std::string& what, const std::string& why) {
    postNotice({"log.desktopLayoutServiceFailed", {"sway IPC " + what, why}});
}

std::string socketFromEnvironment() {
    return posix::environmentValue("SWAYSOCK");
}

}  // namespace

SwayKeyboardLayouts::SwayKeyboardLayouts(std::string socketPath)
    : socketPath_(std::move(socketPath)) {}

SwayKeyboardLayouts::~SwayKeyboardLayouts() = default;

std::string SwayKeyboardLayouts::description() const {
    return "sway keyboard layouts";
}

void SwayKeyboardLayouts::watchInputEvents() {
    if (events_) {
        return;
    }
    forget();
    const Deadline deadline = callDeadline();
    UnixSocket socket(socketPath_, deadline);
    const auto reply = exchangeIpcMessage(socket, IpcType::subscribe, R"(["input"])", deadline);
    if (!reply || reply->find("true") == std::string::npos) {
        return;
    }
    events_ = std::make_unique<SocketEventStream>(
        std::move(socket), [this](std::string_view) { forget(); },
        [this] {
            forget();
            events_.reset();
        });
}

std::optional<LayoutSnapshot> SwayKeyboardLayouts::readSnapshot() {
    watchInputEvents();
    const auto reply = requestIpc(socketPath_, IpcType::getInputs, "", callDeadline());
    const auto keyboards = reply ? keyboardsFromInputs(*reply) : std::nullopt;
    if (!keyboards || keyboards->empty()) {
        reportFailure("get_inputs", reply ? "no keyboard with named layouts" : "no answer");
        return std::nullopt;
    }
    const SwayKeyboard& keyboard = keyboards->front();
    LayoutSnapshot snapshot{{}, keyboard.activeIndex};
    for (const std::string& name : keyboard.layoutNames) {
        snapshot.identifiers.push_back("sway:" + name);
    }
    return snapshot;
}

// The service answers a selection without its new state: a read follows.
IndexedLayouts::Selection SwayKeyboardLayouts::selectAndReadBack(unsigned index) {
    const bool accepted = requestLayout(index);
    return {accepted, readSnapshot()};
}

// The identifier is quoted, as sway splits commands at commas and semicolons.
bool SwayKeyboardLayouts::requestLayout(unsigned index) {
    const std::string command =
        "input \"type:keyboard\" xkb_switch_layout " + std::to_string(index);
    const auto reply = requestIpc(socketPath_, IpcType::runCommand, command, callDeadline());
    if (!reply || !commandsSucceeded(*reply)) {
        reportFailure(command, reply ? *reply : "no answer");
        return false;
    }
    return true;
}

ProviderCandidate swayCandidate() {
    return {
        .name = "sway",
        .present = [] { return !socketFromEnvironment().empty(); },
        .make = [] { return std::make_unique<SwayKeyboardLayouts>(socketFromEnvironment()); },
        .watch = nullptr,
    };
}

}  // namespace keyturn::platform::input_sources::sway
