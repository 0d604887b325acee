// sway's and Hyprland's providers against stand-ins of their sockets that misbehave: silent,
// answering too much, flooding events, or sending a line without end. What the provider does
// is read from its results, its failure lines and what the stand-in saw, never from a clock.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/notices.h"
#include "platform/linux/input_sources/hyprland/hyprland_keyboard_layouts.h"
#include "platform/linux/input_sources/sockets/socket_presence.h"
#include "platform/linux/input_sources/sway/sway_keyboard_layouts.h"
#include "stand_ins/sway_stand_in.h"

namespace keyturn::testing {
namespace {

using platform::input_sources::kSelectionFailed;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

constexpr const char* kSwayInputs =
    R"([{"identifier": "1:1:kbd", "type": "keyboard", "xkb_active_layout_index": 0,)"
    R"json( "xkb_layout_names": ["English (US)", "German"]}])json";
constexpr const char* kHyprlandDevices =
    R"({"keyboards": [{"layout": "us,de", "variant": ",", "active_layout_index": 0,)"
    R"( "main": true}]})";

// A reply the way Hyprland gives it: the text, then the end of the stream.
void answerAndEnd(int connection, std::string_view reply) {
    writeAll(connection, reply);
    shutdown(connection, SHUT_WR);
}

class CompositorSocketsTest : public ::testing::Test, public platform::NoticeSink {
protected:
    CompositorSocketsTest() { platform::installNoticeSink(this); }
    ~CompositorSocketsTest() override {
        platform::installNoticeSink(nullptr);
        std::filesystem::remove_all(folder_);
    }

    // Failure lines as "<service> <request>: <why>".
    void notice(const platform::Notice& notice) override {
        if (notice.key == "log.desktopLayoutServiceFailed") {
            failures.push_back(notice.arguments.at(0) + ": " + notice.arguments.at(1));
        }
    }

    std::string socketPath(const char* name) const { return (folder_ / name).string(); }

    // Runs the event loop until the condition holds or ten seconds passed; a turn of the loop
    // also ends the provider's deadline of the turn before.
    static bool runUntil(const std::function<bool()>& condition) {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return condition();
    }
    static void nextTurn() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

    bool failed(const std::string& line) const {
        return std::find(failures.begin(), failures.end(), line) != failures.end();
    }

    std::vector<std::string> failures;

private:
    static std::filesystem::path madeFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "keyturn-ipc-XXXXXX");
        return mkdtemp(pattern.data());
    }

    int argc_ = 1;
    char name_[16] = "sockets_test";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication application_{argc_, argv_};
    std::filesystem::path folder_ = madeFolder();
};

// Serves sway's subscribe and get_inputs; `events` runs on the subscribed connection after its
// reply, `inputs` answers get_inputs.
SocketPeer::Serve swayServe(std::function<void(int, const std::atomic<bool>&)> events,
                            std::string inputs) {
    return [events, inputs](int connection, const std::atomic<bool>& stopping) {
        if (swayTypeOf(SocketPeer::readRequest(connection)) == kSwaySubscribe) {
            const std::string reply = R"({"success": true})";
            writeAll(connection, swayMessage(kSwaySubscribe, reply, reply.size()));
            events(connection, stopping);
        } else {
            writeAll(connection, inputs);
        }
    };
}

const auto kNoEvents = [](int, const std::atomic<bool>&) {};

// The first call that meets silence spends the turn's whole time: what follows in the same
// turn fails at once, naming its call, without connecting again.
TEST_F(CompositorSocketsTest, ASilentSwayFailsTheTurnAtItsFirstCall) {
    SocketPeer sway(socketPath("sway.sock"), [](int connection, const std::atomic<bool>&) {
        SocketPeer::readRequest(connection);
    });
    platform::input_sources::sway::SwayKeyboardLayouts provider(sway.path());

    EXPECT_FALSE(provider.enabledKeyboardInputSources());
    EXPECT_FALSE(provider.currentKeyboardInputSource());
    EXPECT_EQ(sway.connectionCount(), 1u);
    EXPECT_THAT(
        failures,
        ElementsAre("sway IPC subscribe: Connection timed out", "sway IPC get_inputs: no time left",
                    "sway IPC subscribe: no time left", "sway IPC get_inputs: no time left"));
}

// A selection and its read-back share the turn's time: a silent selection leaves none for the
// read-back, which fails without a request.
TEST_F(CompositorSocketsTest, ASilentHyprlandSelectionLeavesNoTimeForItsReadBack) {
    std::atomic<bool> silent = false;
    SocketPeer requests(socketPath(".socket.sock"),
                        [&silent](int connection, const std::atomic<bool>&) {
                            const std::string request = SocketPeer::readRequest(connection);
                            if (request == "j/devices") {
                                answerAndEnd(connection, kHyprlandDevices);
                            } else if (!silent) {
                                answerAndEnd(connection, "ok");
                            }
                        });
    SocketPeer events(socketPath(".socket2.sock"), kNoEvents);
    platform::input_sources::hyprland::HyprlandKeyboardLayouts provider(
        {requests.path(), events.path()});
    const auto sources = provider.enabledKeyboardInputSources();
    ASSERT_TRUE(sources && sources->size() == 2);
    nextTurn();

    silent = true;
    const std::size_t before = requests.connectionCount();
    EXPECT_EQ(provider.selectInputSource(sources->at(1)), kSelectionFailed);
    EXPECT_EQ(requests.connectionCount(), before + 1);
    EXPECT_THAT(failures, ElementsAre("Hyprland switchxkblayout all 1: Connection timed out",
                                      "Hyprland devices: no time left"));
}

// A reply far longer than any real one is refused after at most 1 MiB, whether its length is
// announced (sway) or it simply does not end (Hyprland).
TEST_F(CompositorSocketsTest, AnOversizedReplyIsRefusedNamingItsCall) {
    SocketPeer sway(socketPath("sway.sock"),
                    swayServe(kNoEvents, swayMessage(100, "[", 16 * 1024 * 1024)));
    platform::input_sources::sway::SwayKeyboardLayouts swayProvider(sway.path());
    EXPECT_FALSE(swayProvider.enabledKeyboardInputSources());

    SocketPeer requests(
        socketPath(".socket.sock"), [](int connection, const std::atomic<bool>& stopping) {
            SocketPeer::readRequest(connection);
            SocketPeer::writeUntilHungUp(connection, std::string(65536, ' '), stopping);
        });
    SocketPeer events(socketPath(".socket2.sock"), kNoEvents);
    platform::input_sources::hyprland::HyprlandKeyboardLayouts hyprland(
        {requests.path(), events.path()});
    EXPECT_FALSE(hyprland.enabledKeyboardInputSources());

    EXPECT_THAT(failures,
                ElementsAre("sway IPC get_inputs: reply of 16777216 bytes, longer than 1 MiB, "
                            "refused",
                            "Hyprland devices: reply longer than 1 MiB, refused"));
}

// A service that sends events without pause is hung up on, and said so; the provider still
// answers from a new read.
TEST_F(CompositorSocketsTest, AFloodingEventStreamIsDropped) {
    std::atomic<bool> hungUp = false;
    const std::string burst = swayEventBurst();
    SocketPeer sway(socketPath("sway.sock"),
                    swayServe(
                        [&](int connection, const std::atomic<bool>& stopping) {
                            hungUp = SocketPeer::writeUntilHungUp(connection, burst, stopping);
                        },
                        swayMessage(100, kSwayInputs, std::strlen(kSwayInputs))));
    platform::input_sources::sway::SwayKeyboardLayouts provider(sway.path());
    ASSERT_TRUE(provider.enabledKeyboardInputSources());

    EXPECT_TRUE(runUntil([&] { return hungUp.load(); }));
    EXPECT_TRUE(
        failed("sway IPC events: more events than a service sends, the connection is "
               "dropped"));
    nextTurn();
    EXPECT_TRUE(provider.currentKeyboardInputSource());
}

// An event line without its newline is kept only up to 64 KiB; the rest of it is skipped, and
// the lines after it count again.
TEST_F(CompositorSocketsTest, AnEventLineWithoutEndIsCapped) {
    SocketPeer requests(socketPath(".socket.sock"), [](int connection, const std::atomic<bool>&) {
        SocketPeer::readRequest(connection);
        answerAndEnd(connection, kHyprlandDevices);
    });
    SocketPeer events(socketPath(".socket2.sock"), kNoEvents);
    platform::input_sources::hyprland::HyprlandKeyboardLayouts provider(
        {requests.path(), events.path()});
    ASSERT_TRUE(provider.enabledKeyboardInputSources());
    ASSERT_TRUE(runUntil([&] { return events.connectionCount() == 1; }));

    events.send(0, std::string(80 * 1024, 'x'));
    ASSERT_TRUE(
        runUntil([&] { return failed("Hyprland events: a line longer than 64 KiB, skipped"); }));
    nextTurn();
    ASSERT_TRUE(provider.enabledKeyboardInputSources());
    const std::size_t read = requests.connectionCount();

    // Only a layout event drops the list again: the skipped line's end is not one.
    events.send(0, std::string(1024, 'x') + "activelayout>>\nconfigreloaded>>\n");
    EXPECT_TRUE(runUntil([&] {
        nextTurn();
        provider.enabledKeyboardInputSources();
        return requests.connectionCount() > read;
    }));
    EXPECT_THAT(failures, Not(Contains("Hyprland events: closed by the service")));
}

// Only a socket counts, and only the user's (another user's cannot be made here).
TEST_F(CompositorSocketsTest, OnlyASocketOfTheUsersCounts) {
    const std::string file = socketPath("file.sock");
    std::ofstream(file) << "not a socket";
    const SocketPeer socket(socketPath("sway.sock"), kNoEvents);
    for (const auto& [path, counts] : {std::pair{socketPath("missing.sock"), false},
                                       {file, false},
                                       {socketPath(""), false},
                                       {std::string(), false},
                                       {socket.path(), true}}) {
        EXPECT_EQ(platform::input_sources::socketOfUser(path), counts) << path;
    }
}

// The watch tells each time the socket comes, goes or is made anew, with what it found then,
// also in a folder made after the watch began.
TEST_F(CompositorSocketsTest, ASocketsComingGoingAndReplacementAreTold) {
    const std::string folder = socketPath("hypr/signature");
    const std::string path = folder + "/.socket.sock";
    std::vector<bool> told;
    const auto watch = platform::input_sources::watchSocket(
        path, [&] { told.push_back(platform::input_sources::socketOfUser(path)); });
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/hyprland.lock") << "not a socket";

    std::optional<SocketPeer> socket(std::in_place, path, kNoEvents);
    ASSERT_TRUE(runUntil([&] { return !told.empty(); }));
    socket.reset();
    ASSERT_TRUE(runUntil([&] { return told.size() == 2; }));
    EXPECT_THAT(told, ElementsAre(true, false));

    // Replaced at once, perhaps within one notice of the folder's.
    socket.emplace(path, kNoEvents);
    ASSERT_TRUE(runUntil([&] { return told.size() == 3; }));
    socket.reset();
    socket.emplace(path, kNoEvents);
    EXPECT_TRUE(runUntil([&] { return told.size() >= 4 && told.back(); }));
}

}  // namespace
}  // namespace keyturn::testing
