#include "platform/linux/input_sources/hyprland/hyprland_keyboard_layouts.h"

#include <chrono>
#include <filesystem>
#include <utility>

#include "platform/api/notices.h"
#include "platform/linux/input_sources/hyprland/hyprland_devices.h"
#include "platform/linux/input_sources/sockets/socket_event_stream.h"
#include "platform/linux/posix/environment.h"

namespace keyturn::platform::input_sources::hyprland {

namespace {

Deadline callDeadline() {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongestCallMilliseconds);
}

void reportFailure(const std::string& what, const std::string& why) {
    postNotice({"log.desktopLayoutServiceFailed", {"Hyprland " + what, why}});
}

// Hyprland answers each request on its own connection and then closes it.
std::optional<std::string> request(const std::string& socketPath, const std::string& text) {
    const Deadline deadline = callDeadline();
    UnixSocket socket(socketPath, deadline);
    if (!socket.writeAll(text, deadline)) {
        return std::nullopt;
    }
    return socket.readToEnd(deadline);
}

bool changesLayouts(std::string_view line) {
    return line.starts_with("activelayout>>") || line.starts_with("configreloaded>>");
}

}  // namespace

HyprlandKeyboardLayouts::HyprlandKeyboardLayouts(HyprlandSockets sockets)
    : sockets_(std::move(sockets)) {}

HyprlandKeyboardLayouts::~HyprlandKeyboardLayouts() = default;

std::string HyprlandKeyboardLayouts::description() const {
    return "Hyprland keyboard layouts";
}

void HyprlandKeyboardLayouts::watchEvents() {
    if (events_) {
        return;
    }
    forget();
    UnixSocket socket(sockets_.events, callDeadline());
    if (!socket.connected()) {
        return;
    }
    partialLine_.clear();
    events_ = std::make_unique<SocketEventStream>(
        std::move(socket), [this](std::string_view bytes) { takeEvents(bytes); },
        [this] {
            forget();
            events_.reset();
        });
}

// Events are lines; one may arrive in pieces.
void HyprlandKeyboardLayouts::takeEvents(std::string_view bytes) {
    partialLine_.append(bytes);
    std::string_view rest = partialLine_;
    for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
        if (changesLayouts(rest.substr(0, end))) {
            forget();
        }
        rest.remove_prefix(end + 1);
    }
    partialLine_ = std::string(rest);
}

std::optional<LayoutSnapshot> HyprlandKeyboardLayouts::readSnapshot() {
    watchEvents();
    const auto reply = request(sockets_.requests, "j/devices");
    const auto keyboard = reply ? mainKeyboardFromDevices(*reply) : std::nullopt;
    if (!keyboard) {
        reportFailure("devices", reply ? "no keyboard with layouts" : "no answer");
        return std::nullopt;
    }
    LayoutSnapshot snapshot{{}, keyboard->activeIndex};
    for (const std::string& layout : keyboard->layouts) {
        snapshot.identifiers.push_back("hyprland:" + layout);
    }
    return snapshot;
}

// The service answers a selection without its new state: a read follows.
IndexedLayouts::Selection HyprlandKeyboardLayouts::selectAndReadBack(unsigned index) {
    const bool accepted = requestLayout(index);
    return {accepted, readSnapshot()};
}

bool HyprlandKeyboardLayouts::requestLayout(unsigned index) {
    const std::string command = "switchxkblayout all " + std::to_string(index);
    const auto reply = request(sockets_.requests, command);
    if (!reply || *reply != "ok") {
        reportFailure(command, reply ? *reply : "no answer");
        return false;
    }
    return true;
}

HyprlandSockets socketsFromEnvironment() {
    const std::string signature = posix::environmentValue("HYPRLAND_INSTANCE_SIGNATURE");
    const std::string runtime = posix::environmentValue("XDG_RUNTIME_DIR");
    std::string folder = runtime + "/hypr/" + signature;
    std::error_code error;
    if (runtime.empty() || !std::filesystem::is_directory(folder, error)) {
        folder = "/tmp/hypr/" + signature;
    }
    return {folder + "/.socket.sock", folder + "/.socket2.sock"};
}

ProviderCandidate hyprlandCandidate() {
    return {
        .name = "hyprland",
        .present = [] { return !posix::environmentValue("HYPRLAND_INSTANCE_SIGNATURE").empty(); },
        .make = [] { return std::make_unique<HyprlandKeyboardLayouts>(socketsFromEnvironment()); },
        .watch = nullptr,
    };
}

}  // namespace keyturn::platform::input_sources::hyprland
