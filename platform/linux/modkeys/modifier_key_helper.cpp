#include "platform/linux/modkeys/modifier_key_helper.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <libudev.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/linux/evdev/device_seat.h"

namespace keyturn::platform::modkeys {

namespace {

constexpr std::size_t kEventsPerRead = 64;

}  // namespace

bool isEventNode(const std::string& directory, const std::string& path) {
    const std::filesystem::path node = path;
    const std::string name = node.filename().string();
    return node.parent_path() == directory && name.size() > 5 && name.starts_with("event") &&
           name.find_first_not_of("0123456789", 5) == std::string::npos;
}

ModifierKeyHelper::ModifierKeyHelper(int socket, std::string directory, std::string seat,
                                     uid_t user)
    : socket_(socket), directory_(std::move(directory)), seat_(std::move(seat)), user_(user) {}

bool ModifierKeyHelper::start() {
    // Hot-plug is watched before the directory is read, so a keyboard that comes in between
    // is not missed.
    hotplug_ = Hotplug::watch(directory_);
    const bool refused = openPresentKeyboards();
    if (!keyboards_.empty() || (!refused && hotplug_)) {
        return true;
    }
    std::fprintf(stderr, "orvane-keyturn-modkeys: %s\n",
                 refused ? "no keyboard could be opened: permission denied"
                         : "no keyboard, and no news of keyboards plugged in later");
    return false;
}

int ModifierKeyHelper::run() {
    send({{RecordKind::ready, 0}});
    while (!socketFailed_) {
        std::vector<pollfd> watched = {{socket_, POLLIN, 0},
                                       {seatWatch_.descriptor(), POLLIN, 0},
                                       {hotplug_ ? hotplug_->descriptor() : -1, POLLIN, 0}};
        std::vector<std::string> paths;
        for (const auto& [path, keyboard] : keyboards_) {
            watched.push_back({keyboard.device->descriptor(), POLLIN, 0});
            paths.push_back(path);
        }
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 1;
        }
        if (watched[0].revents != 0 && !socketOpen()) {
            return 0;
        }
        if (watched[1].revents != 0) {
            seatChanged();
        }
        if (watched[2].revents != 0) {
            readHotplug();
        }
        for (std::size_t index = 0; index < paths.size(); ++index) {
            if (watched[index + 3].revents != 0) {
                readKeyboard(paths[index]);
            }
        }
    }
    return 1;
}

bool ModifierKeyHelper::openPresentKeyboards() {
    bool refused = false;
    udev* context = udev_new();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory_, error)) {
        const std::string path = entry.path().string();
        if (isEventNode(directory_, path)) {
            refused |= openKeyboard(path, evdev::seatOfNode(context, path)) ==
                       InputDevice::Refusal::notPermitted;
        }
    }
    if (context) {
        udev_unref(context);
    }
    return refused;
}

InputDevice::Refusal ModifierKeyHelper::openKeyboard(const std::string& path,
                                                     const std::string& seat) {
    if (keyboards_.contains(path) || seat != seat_) {
        return InputDevice::Refusal::none;
    }
    InputDevice::Refusal refusal = InputDevice::Refusal::none;
    auto device = InputDevice::open(path, refusal);
    if (!device) {
        return refusal;
    }
    const int id = nextKeyboardId_++;
    if (const auto light = device->capsLockLight()) {
        send({{RecordKind::capsLockLight, static_cast<std::uint8_t>(*light)}});
    }
    send(merge_.add(id, device->heldKeys()));
    keyboards_[path] = {id, std::move(device)};
    return InputDevice::Refusal::none;
}

void ModifierKeyHelper::closeKeyboard(const std::string& path) {
    const auto found = keyboards_.find(path);
    if (found == keyboards_.end()) {
        return;
    }
    const int id = found->second.id;
    keyboards_.erase(found);
    send(merge_.remove(id));
}

// Reads until the device has nothing more; a device that fails or ends (unplugged) is closed
// and what it held released. One closed already in this turn (hot-plug said it went) is
// passed over.
void ModifierKeyHelper::readKeyboard(const std::string& path) {
    const auto found = keyboards_.find(path);
    if (found == keyboards_.end()) {
        return;
    }
    const Keyboard& keyboard = found->second;
    input_event events[kEventsPerRead];
    for (;;) {
        const ssize_t size = ::read(keyboard.device->descriptor(), events, sizeof events);
        if (size < 0 && errno == EAGAIN) {
            return;
        }
        if (size <= 0) {
            closeKeyboard(path);
            return;
        }
        const auto count = static_cast<std::size_t>(size) / sizeof(input_event);
        for (std::size_t index = 0; index < count; ++index) {
            send(merge_.event(keyboard.id, events[index],
                              [&keyboard] { return keyboard.device->heldKeys(); }));
        }
    }
}

void ModifierKeyHelper::readHotplug() {
    for (const DeviceChange& change : hotplug_->read()) {
        if (!change.added) {
            closeKeyboard(change.node);
        } else if (inFront_) {
            openKeyboard(change.node, change.seat);
        }
    }
}

// Away from the front the keyboards are closed: their keys are another session's.
void ModifierKeyHelper::seatChanged() {
    seatWatch_.flush();
    const bool inFront = inFrontFor(seat_, user_);
    if (inFront == inFront_) {
        return;
    }
    inFront_ = inFront;
    if (inFront) {
        send({{RecordKind::resumed, 0}});
        openPresentKeyboards();
        return;
    }
    send(merge_.removeAll());
    keyboards_.clear();
    send({{RecordKind::paused, 0}});
}

void ModifierKeyHelper::send(const std::vector<ModifierRecord>& records) {
    const auto* bytes = reinterpret_cast<const char*>(records.data());
    std::size_t left = records.size() * sizeof(ModifierRecord);
    while (left > 0 && !socketFailed_) {
        const ssize_t sent = ::send(socket_, bytes, left, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            socketFailed_ = true;
            return;
        }
        bytes += sent;
        left -= static_cast<std::size_t>(sent);
    }
}

// The program sends nothing; what it might send anyway is read and ignored.
bool ModifierKeyHelper::socketOpen() {
    char ignored[64];
    const ssize_t size = ::recv(socket_, ignored, sizeof ignored, MSG_DONTWAIT);
    return size > 0 || (size < 0 && (errno == EAGAIN || errno == EINTR));
}

}  // namespace keyturn::platform::modkeys
