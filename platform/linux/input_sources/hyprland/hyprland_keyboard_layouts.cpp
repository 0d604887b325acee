#include "platform/linux/input_sources/hyprland/hyprland_keyboard_layouts.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/linux/input_sources/hyprland/hyprland_devices.h"
#include "platform/linux/input_sources/sockets/socket_presence.h"
#include "platform/linux/posix/environment.h"

namespace keyturn::platform::input_sources::hyprland {

namespace {

// A line longer than this is no event of Hyprland's: it is dropped, not kept growing.
constexpr std::size_t kLongestEventLine = 64 * 1024;

// Hyprland answers each request on its own connection and then closes it.
SocketReply request(const std::string& socketPath, const std::string& text, Deadline deadline) {
    UnixSocket socket(socketPath, deadline);
    std::optional<std::string> reply;
    if (socket.writeAll(text, deadline)) {
        reply = socket.readToEnd(deadline);
    }
    return {std::move(reply), socket.failure()};
}

bool changesLayouts(std::string_view line) {
    return line.starts_with("activelayout>>") || line.starts_with("configreloaded>>");
}

std::optional<KeyboardLayouts> mainKeyboard(const SocketReply& reply) {
    const auto keyboard = reply.text ? mainKeyboardFromDevices(*reply.text) : std::nullopt;
    if (!keyboard) {
        return std::nullopt;
    }
    return KeyboardLayouts{keyboard->layouts, keyboard->activeIndex, keyboard->descriptions};
}

// A folder (not a link to one) owned by this user that nobody else may write to.
bool folderOfUserAlone(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

HyprlandKeyboardLayouts::HyprlandKeyboardLayouts(HyprlandSockets sockets)
    : CompositorLayouts("Hyprland", "hyprland:"), sockets_(std::move(sockets)) {}

// Only the unfinished line is kept, and only up to kLongestEventLine: the rest of a longer
// one is skipped up to its newline.
void HyprlandKeyboardLayouts::takeEvents(std::string_view bytes) {
    bool layoutsChanged = false;
    for (auto end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n')) {
        if (!skippingLine_) {
            partialLine_.append(bytes.substr(0, end));
            layoutsChanged = layoutsChanged || changesLayouts(partialLine_);
        }
        partialLine_.clear();
        skippingLine_ = false;
        bytes.remove_prefix(end + 1);
    }
    if (layoutsChanged) {
        forget();
        tellCurrent();
    }
    if (skippingLine_) {
        return;
    }
    partialLine_.append(bytes.substr(0, kLongestEventLine + 1 - partialLine_.size()));
    if (partialLine_.size() > kLongestEventLine) {
        partialLine_.clear();
        skippingLine_ = true;
        forget();
        reportFailure("events", "a line longer than 64 KiB, skipped");
    }
}

std::optional<LayoutSnapshot> HyprlandKeyboardLayouts::readSnapshot() {
    watchEvents([this]() -> std::optional<UnixSocket> {
        partialLine_.clear();
        skippingLine_ = false;
        UnixSocket socket(sockets_.events, turnDeadline());
        if (!socket.connected()) {
            reportFailure("events", socket.failure());
            return std::nullopt;
        }
        return std::optional(std::move(socket));
    });
    const SocketReply reply = request(sockets_.requests, "j/devices", turnDeadline());
    return snapshotFrom("devices", reply, mainKeyboard(reply), "no keyboard with layouts");
}

bool HyprlandKeyboardLayouts::requestLayout(unsigned index) {
    const std::string command = "switchxkblayout all " + std::to_string(index);
    const SocketReply reply = request(sockets_.requests, command, turnDeadline());
    return commandCarriedOut(command, reply, reply.text == "ok");
}

HyprlandSockets socketsFor(const std::string& signature, const std::string& runtimeDirectory,
                           const std::string& oldRoot) {
    const std::string runtimeFolder = runtimeDirectory + "/hypr/" + signature;
    const std::string oldFolder = oldRoot + "/" + signature;
    std::error_code error;
    const bool useOld =
        (runtimeDirectory.empty() || !std::filesystem::is_directory(runtimeFolder, error)) &&
        folderOfUserAlone(oldFolder);
    const std::string& folder = useOld ? oldFolder : runtimeFolder;
    return {folder + "/.socket.sock", folder + "/.socket2.sock"};
}

HyprlandSockets socketsFromEnvironment() {
    const std::string signature = posix::environmentValue("HYPRLAND_INSTANCE_SIGNATURE");
    if (signature.empty()) {
        return {};
    }
    return socketsFor(signature, posix::environmentValue("XDG_RUNTIME_DIR"), "/tmp/hypr");
}

ProviderCandidate hyprlandCandidate() {
    return {
        .name = "hyprland",
        .description = "Hyprland keyboard layouts",
        .present = [] { return socketOfUser(socketsFromEnvironment().requests); },
        .make = [] { return std::make_unique<HyprlandKeyboardLayouts>(socketsFromEnvironment()); },
        .watch =
            [](std::function<void()> changed) {
                return watchSocket(socketsFromEnvironment().requests, std::move(changed));
            },
    };
}

}  // namespace keyturn::platform::input_sources::hyprland
