// The login session as logind tells it, on a private system bus: the real logind, which holds no
// session of ours (making one needs systemd to start its scope), and a stand-in that holds one
// and switches it out of the front and back, as a switch to another VT or user does.

#include "platform/linux/logind/logind_session.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "private_bus_daemon.h"
#include "serve_event_loop.h"

namespace keyturn::platform::logind {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kLimit = 10s;
constexpr const char* kRealLogind = "/lib/systemd/systemd-logind";

// A program of the test's, its standard input and output on pipes; ended with SIGTERM.
class Child {
public:
    Child(std::vector<std::string> arguments, const std::string& busAddress) {
        int in[2];
        int out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", busAddress.c_str(), 1);
            std::vector<char*> argv;
            for (std::string& argument : arguments) {
                argv.push_back(argument.data());
            }
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(input_);
        ::close(output_);
    }

    void send(const std::string& line) {
        const std::string text = line + "\n";
        EXPECT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // The next line of output, waiting at most kLimit.
    std::optional<std::string> line() {
        std::string text;
        const auto deadline = Clock::now() + kLimit;
        for (char c = 0; Clock::now() < deadline;) {
            pollfd ready{output_, POLLIN, 0};
            if (::poll(&ready, 1, 50) == 1 && ::read(output_, &c, 1) == 1) {
                if (c == '\n') {
                    return text;
                }
                text += c;
            }
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

class LogindSessionTest : public ::testing::Test {
protected:
    LogindSessionTest() {
        bus_.emplace(QDBusConnection::connectToBus(QString::fromStdString(address_), "test"));
    }
    ~LogindSessionTest() override {
        bus_.reset();
        QDBusConnection::disconnectFromBus("test");
    }

    // Serves the event loop until logind's name is on the bus.
    bool waitForLogind() {
        return testing::serveEventLoopUntil(
            [this] { return bus_->interface()->isServiceRegistered("org.freedesktop.login1"); },
            kLimit);
    }

    int argc_ = 1;
    char name_[16] = "logind_test";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication application_{argc_, argv_};
    testing::PrivateBusDaemon daemon_{"--session"};
    const std::string address_ = daemon_.address();
    std::optional<QDBusConnection> bus_;
};

// In a mount namespace of its own, so its files under /run/systemd stay out of the machine's.
TEST_F(LogindSessionTest, WithoutASessionOfOursTheRealLogindRestrictsNothing) {
    if (!std::filesystem::exists(kRealLogind)) {
        GTEST_SKIP() << "systemd-logind is not installed";
    }
    ASSERT_TRUE(bus_->isConnected()) << address_;
    Child logind({"unshare", "--mount", "--propagation", "private", "sh", "-c",
                  std::string("mount -t tmpfs tmpfs /run/systemd && exec ") + kRealLogind},
                 address_);
    ASSERT_TRUE(waitForLogind());

    for (const char* id : {"auto", "c404"}) {
        LogindSession session(*bus_, id);
        EXPECT_FALSE(session.known()) << id;
        EXPECT_EQ(session.seat(), "seat0") << id;
        EXPECT_TRUE(session.isActive()) << id;
    }
}

TEST_F(LogindSessionTest, FollowsTheSeatAndWhetherTheSessionIsInFront) {
    ASSERT_TRUE(bus_->isConnected()) << address_;
    Child standIn({KEYTURN_LOGIND_STAND_IN, "c7", "seat1", "1"}, address_);
    ASSERT_EQ(standIn.line(), "ready");

    for (const char* id : {"c7", "auto"}) {
        LogindSession session(*bus_, id);
        EXPECT_TRUE(session.known()) << id;
        EXPECT_EQ(session.seat(), "seat1") << id;
        EXPECT_TRUE(session.isActive()) << id;
    }

    LogindSession session(*bus_, "c7");
    std::vector<bool> changes;
    session.watchActive([&](bool active) { changes.push_back(active); });
    for (const bool active : {false, true}) {
        const std::string command = active ? "active" : "inactive";
        standIn.send(command);
        ASSERT_EQ(standIn.line(), command);
        testing::serveEventLoopUntil([&] { return session.isActive() == active; }, kLimit);
        EXPECT_EQ(session.isActive(), active);
    }
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
}

TEST_F(LogindSessionTest, WithoutLogindOnTheBusNothingIsRestricted) {
    ASSERT_TRUE(bus_->isConnected()) << address_;
    LogindSession session(*bus_, "auto");
    EXPECT_FALSE(session.known());
    EXPECT_EQ(session.seat(), "seat0");
    EXPECT_TRUE(session.isActive());
}

}  // namespace
}  // namespace keyturn::platform::logind
