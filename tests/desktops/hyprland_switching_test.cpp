// Hyprland's layouts against a stand-in of its two sockets (Hyprland has no Debian package):
// the documented protocol of requests (devices, switchxkblayout) and events (activelayout,
// configreloaded), served by a thread of this test.

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "desktop_session.h"
#include "platform/linux/input_sources/hyprland/hyprland_keyboard_layouts.h"

namespace keyturn::testing {
namespace {

int listenAt(const std::string& path) {
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(server, 8);
    return server;
}

// One keyboard with layouts and variants; each request is answered on its own connection,
// which is then closed, as Hyprland does.
class HyprlandStandIn {
public:
    HyprlandStandIn() : folder_(std::filesystem::temp_directory_path() / "keyturn-hypr-XXXXXX") {
        std::string pattern = folder_.string();
        folder_ = mkdtemp(pattern.data());
        requests_ = listenAt(sockets().requests);
        events_ = listenAt(sockets().events);
        thread_ = std::thread([this] { serve(); });
    }
    ~HyprlandStandIn() {
        stop_ = true;
        thread_.join();
        for (int descriptor : subscribers_) {
            close(descriptor);
        }
        close(requests_);
        close(events_);
        std::filesystem::remove_all(folder_);
    }

    platform::input_sources::hyprland::HyprlandSockets sockets() const {
        return {folder_ / ".socket.sock", folder_ / ".socket2.sock"};
    }

    // Replaces the keyboard's layouts and announces it as a configuration reload.
    void setLayouts(std::string layouts, std::string variants) {
        const std::lock_guard lock(mutex_);
        layouts_ = std::move(layouts);
        variants_ = std::move(variants);
        active_ = 0;
        announce("configreloaded>>\n");
    }

    unsigned active() {
        const std::lock_guard lock(mutex_);
        return active_;
    }

    std::atomic<bool> ignoreSwitches = false;

private:
    void serve() {
        while (!stop_) {
            pollfd listeners[] = {{requests_, POLLIN, 0}, {events_, POLLIN, 0}};
            if (poll(listeners, 2, 20) <= 0) {
                continue;
            }
            if (listeners[1].revents & POLLIN) {
                const std::lock_guard lock(mutex_);
                subscribers_.push_back(accept(events_, nullptr, nullptr));
            }
            if (listeners[0].revents & POLLIN) {
                answer(accept(requests_, nullptr, nullptr));
            }
        }
    }

    void answer(int connection) {
        char buffer[256] = {};
        const ssize_t got = read(connection, buffer, sizeof buffer - 1);
        const std::string request(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
        const std::string reply = replyTo(request);
        (void)!write(connection, reply.data(), reply.size());
        close(connection);
    }

    std::string replyTo(const std::string& request) {
        const std::lock_guard lock(mutex_);
        if (request == "j/devices") {
            const std::string keyboards =
                R"json({"mice": [], "keyboards": [{"address": "0x1", "name": "video-bus", )json"
                R"json("layout": "us", "variant": "", "active_keymap": "English (US)", )json"
                R"json("active_layout_index": none, "main": false}, {"address": "0x2", )json"
                R"json("name": "keyboard", "rules": "", "model": "", "options": "", )json";
            return keyboards + "\"layout\": \"" + layouts_ + "\", \"variant\": \"" + variants_ +
                   "\", \"active_keymap\": \"Keymap " + std::to_string(active_) +
                   "\", \"active_layout_index\": " + std::to_string(active_) +
                   ", \"main\": true}]}";
        }
        const std::string prefix = "switchxkblayout all ";
        if (!request.starts_with(prefix)) {
            return "unknown request";
        }
        const unsigned index = static_cast<unsigned>(std::stoul(request.substr(prefix.size())));
        if (index >= static_cast<unsigned>(std::count(layouts_.begin(), layouts_.end(), ',') + 1)) {
            return "invalid layout index";
        }
        if (!ignoreSwitches) {
            active_ = index;
            announce("activelayout>>keyboard,layout " + std::to_string(index) + "\n");
        }
        return "ok";
    }

    void announce(const std::string& event) {
        for (int descriptor : subscribers_) {
            (void)!write(descriptor, event.data(), event.size());
        }
    }

    std::filesystem::path folder_;
    int requests_ = -1;
    int events_ = -1;
    std::mutex mutex_;
    std::vector<int> subscribers_;
    std::string layouts_ = "us,de,fr";
    std::string variants_ = ",nodeadkeys,";
    unsigned active_ = 0;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

TEST(HyprlandSwitching, SelectsByIndexReadsBackAndFollowsEvents) {
    HyprlandStandIn hyprland;
    DesktopSession session;
    platform::input_sources::hyprland::HyprlandKeyboardLayouts provider(hyprland.sockets());
    session.useProvider(provider);

    struct Step {
        const char* outcome;
        unsigned active;
    };
    for (const Step& step : {Step{"switched hyprland:de(nodeadkeys)", 1},
                             Step{"switched hyprland:fr", 2}, Step{"switched hyprland:us", 0}}) {
        EXPECT_EQ(session.switchFromUi(), step.outcome);
        EXPECT_EQ(hyprland.active(), step.active);
        // Hyprland describes the active layout only.
        const auto current = provider.currentKeyboardInputSource();
        ASSERT_TRUE(current);
        EXPECT_EQ(current->localizedName, "Keymap " + std::to_string(step.active));
    }

    // Hyprland answers "ok" but the layout stays: the read-back makes it a failure.
    hyprland.ignoreSwitches = true;
    EXPECT_EQ(session.switchFromUi(), "failed -50");
    EXPECT_EQ(hyprland.active(), 0u);
    hyprland.ignoreSwitches = false;

    // A reloaded configuration with other layouts is taken at the next switch: the event drops
    // the list the provider kept, so the new one shows once the event is in.
    hyprland.setLayouts("fr,us", ",");
    EXPECT_TRUE(DesktopSession::runUntil([&] {
        return provider.enabledKeyboardInputSources()
                   .value_or(std::vector<platform::InputSource>{})
                   .size() == 2;
    }));
    EXPECT_EQ(session.switchFromUi(), "switched hyprland:us");
    EXPECT_EQ(hyprland.active(), 1u);
}

TEST(HyprlandSwitching, NoServerMeansNoListAndNoSwitch) {
    DesktopSession session;
    platform::input_sources::hyprland::HyprlandKeyboardLayouts provider(
        {"/nonexistent/.socket.sock", "/nonexistent/.socket2.sock"});
    session.useProvider(provider);
    EXPECT_EQ(session.switchFromUi(), "unavailable");
    EXPECT_EQ(session.notices.back(), "log.desktopLayoutServiceFailed");
}

}  // namespace
}  // namespace keyturn::testing
