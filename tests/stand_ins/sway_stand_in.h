#pragma once

// A sway-shaped service on a Unix socket: get_inputs with one keyboard and its layouts,
// run_command's xkb_switch_layout by index, and subscribe to input events (none are sent,
// unless it is told to flood). Built on SocketPeer, with sway's message framing.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "stand_ins/service_stand_in.h"
#include "stand_ins/socket_peer.h"

namespace keyturn::testing {

inline constexpr std::uint32_t kSwayRunCommand = 0;
inline constexpr std::uint32_t kSwaySubscribe = 2;
inline constexpr std::uint32_t kSwayGetInputs = 100;
inline constexpr std::uint32_t kSwayInputEvent = 0x80000015u;
inline constexpr std::size_t kSwayHeaderBytes = 14;

// An i3-ipc message whose header says `length`, followed by the payload.
inline std::string swayMessage(std::uint32_t type, std::string_view payload, std::uint32_t length) {
    std::string message = "i3-ipc";
    message.append(reinterpret_cast<const char*>(&length), sizeof length);
    message.append(reinterpret_cast<const char*>(&type), sizeof type);
    return message.append(payload);
}

inline std::string swayMessage(std::uint32_t type, std::string_view payload) {
    return swayMessage(type, payload, static_cast<std::uint32_t>(payload.size()));
}

inline std::uint32_t swayTypeOf(const std::string& request) {
    std::uint32_t type = 0;
    if (request.size() >= kSwayHeaderBytes) {
        std::memcpy(&type, request.data() + 10, sizeof type);
    }
    return type;
}

// 64 KiB of input events, without pause between them.
inline std::string swayEventBurst() {
    const std::string event = swayMessage(kSwayInputEvent, "{}");
    std::string burst;
    while (burst.size() < 65536) {
        burst += event;
    }
    return burst;
}

inline void writeAll(int connection, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

class SwayStandIn final : public ServiceStandIn {
public:
    SwayStandIn(std::string socketPath, std::vector<std::string> layouts)
        : ServiceStandIn(std::move(layouts)),
          peer_(std::move(socketPath), [this](int connection, const std::atomic<bool>& stopping) {
              serve(connection, stopping);
          }) {}

    const std::string& path() const { return peer_.path(); }

    // From now on every subscription is answered with input events without pause until the
    // subscriber hangs up (true), or with none (false).
    void floodEvents(bool flood) { flooding_ = flood; }

    std::size_t heldAnswers() override {
        const std::lock_guard lock(mutex_);
        return held_;
    }
    void releaseHeld() override {
        const std::lock_guard lock(mutex_);
        ++releases_;
        released_.notify_all();
    }

private:
    std::string inputs() {
        std::string layouts;
        for (const std::string& name : names()) {
            layouts += (layouts.empty() ? "\"" : ", \"") + name + "\"";
        }
        return R"([{"identifier": "1:1:kbd", "type": "keyboard", "xkb_active_layout_index": )" +
               std::to_string(current()) + R"(, "xkb_layout_names": [)" + layouts + "]}]";
    }

    // The index a run_command's xkb_switch_layout names; none for another command.
    static std::optional<std::size_t> layoutCommanded(std::string_view command) {
        constexpr std::string_view kSwitch = "xkb_switch_layout ";
        const auto at = command.find(kSwitch);
        if (at == std::string_view::npos) {
            return std::nullopt;
        }
        return std::stoul(std::string(command.substr(at + kSwitch.size())));
    }

    // Until the test releases held answers, kLateAnswer passed or the peer stops.
    void hold(const std::atomic<bool>& stopping) {
        std::unique_lock lock(mutex_);
        ++held_;
        const std::size_t releases = releases_;
        const auto until = std::chrono::steady_clock::now() + kLateAnswer;
        while (releases_ == releases && !stopping && std::chrono::steady_clock::now() < until) {
            released_.wait_for(lock, std::chrono::milliseconds(20));
        }
        --held_;
    }

    // The reply to a command; empty for none.
    std::string runCommand(std::string_view command, const std::atomic<bool>& stopping) {
        const auto [answer, taken] = select(layoutCommanded(command));
        if (answer == Answer::never) {
            return "";
        }
        if (answer == Answer::lateWithinBudget) {
            std::this_thread::sleep_for(kLateWithinBudget);
        }
        if (answer == Answer::late) {
            hold(stopping);
        }
        return taken ? R"([{"success": true}])" : R"([{"success": false, "error": "not taken"}])";
    }

    void serve(int connection, const std::atomic<bool>& stopping) {
        const std::string request = SocketPeer::readRequest(connection);
        const std::string_view payload =
            std::string_view(request).substr(std::min(request.size(), kSwayHeaderBytes));
        const std::uint32_t type = swayTypeOf(request);
        if (type == kSwaySubscribe) {
            writeAll(connection, swayMessage(type, R"({"success": true})"));
            if (flooding_) {
                SocketPeer::writeUntilHungUp(connection, swayEventBurst(), stopping);
            }
        } else if (type == kSwayGetInputs) {
            writeAll(connection, swayMessage(type, inputs()));
        } else if (type == kSwayRunCommand) {
            const std::string reply = runCommand(payload, stopping);
            if (!reply.empty()) {
                writeAll(connection, swayMessage(type, reply));
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable released_;
    std::size_t held_ = 0;
    // How many times the test released the answers held.
    std::size_t releases_ = 0;
    std::atomic<bool> flooding_ = false;
    // Last: its threads end before the rest goes.
    SocketPeer peer_;
};

}  // namespace keyturn::testing
