// The rules every D-Bus provider keeps, on a private bus of the test's own: no call of ours
// starts a service that is not running, and a signal counts only when the service's current
// owner sent it.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/linux/input_sources/dbus/bounded_calls.h"
#include "platform/linux/input_sources/dbus/signal_relay.h"
#include "platform/linux/input_sources/fcitx5/fcitx5_provider.h"
#include "private_bus_daemon.h"
#include "scratch_directory.h"

namespace keyturn::platform::input_sources {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kLimit = std::chrono::seconds(10);

// A session bus whose activatable services are the files the test writes into its folder. Its
// socket is not in that folder: the bus removes it while it ends, perhaps after the folder went.
class PrivateBus : public ::testing::Test {
protected:
    ~PrivateBus() override {
        for (const QString& name : names_) {
            QDBusConnection::disconnectFromBus(name);
        }
    }

    std::string writeConfiguration() {
        return scratch_.write(
            "bus.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
            "<auth>EXTERNAL</auth><servicedir>" +
                scratch_.makeDirectory("services") +
                "</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
                "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                "</busconfig>\n");
    }

    QDBusConnection connect(const QString& name) {
        names_.push_back(name);
        return QDBusConnection::connectToBus(QString::fromStdString(daemon_.address()), name);
    }

    // A service the bus would start on demand: starting it leaves a file behind.
    std::string activatable(const std::string& service) {
        const std::string started = scratch_.path(service + ".started");
        scratch_.write(
            "services/" + service + ".service",
            "[D-BUS Service]\nName=" + service + "\nExec=/usr/bin/touch " + started + "\n");
        return started;
    }

    int argc_ = 1;
    char name_[16] = "dbus_rules";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication application_{argc_, argv_};
    testing::ScratchDirectory scratch_;
    testing::PrivateBusDaemon daemon_{"--config-file=" + writeConfiguration()};
    std::vector<QString> names_;
};

// Were our calls to start the service, the bus would answer only once the program it started
// had ended, so the file would be there when the calls return.
TEST_F(PrivateBus, NoCallStartsAServiceThatIsNotRunning) {
    QDBusConnection bus = connect("ours");
    ASSERT_TRUE(bus.isConnected()) << daemon_.address();
    const std::string fcitx5Started = activatable("org.fcitx.Fcitx5");
    const std::string otherStarted = activatable("example.Other");

    fcitx5::Fcitx5Provider fcitx5(bus);
    EXPECT_EQ(fcitx5.enabledKeyboardInputSources(), std::nullopt);
    EXPECT_NE(fcitx5.selectInputSource({0, "fcitx5:keyboard-us", {}, {}, {}}), 0);
    dbus::BoundedCalls other(bus, "example.Other", "/", "example.Other");
    EXPECT_EQ(other.call("Anything"), std::nullopt);

    EXPECT_FALSE(std::filesystem::exists(fcitx5Started));
    EXPECT_FALSE(std::filesystem::exists(otherStarted));
}

// Another program on the bus sends the same signal before the owner does; the owner's second
// signal comes after the first owner left and a new one took the name.
TEST_F(PrivateBus, OnlyTheCurrentOwnersSignalsAreHandedOn) {
    const QString service = "example.Layouts";
    QDBusConnection ours = connect("ours");
    QDBusConnection owner = connect("owner");
    QDBusConnection stranger = connect("stranger");
    ASSERT_TRUE(owner.registerService(service));
    std::vector<std::string> heard;
    dbus::SignalRelay relay(
        ours, service, "/Layouts", "example.Layouts", "layoutChanged",
        [&heard](const QDBusMessage& message) {
            heard.push_back(message.arguments().value(0).toString().toStdString());
        });
    const auto sendSignal = [](QDBusConnection& from, const QString& text) {
        QDBusMessage signal =
            QDBusMessage::createSignal("/Layouts", "example.Layouts", "layoutChanged");
        signal << text;
        from.send(signal);
        // A round trip: the bus has passed the signal on before it answers.
        from.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "GetId"));
    };
    const auto hearUntil = [&heard](std::size_t count) {
        for (const auto deadline = Clock::now() + kLimit;
             heard.size() < count && Clock::now() < deadline;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    };

    sendSignal(stranger, "stranger");
    sendSignal(owner, "owner");
    hearUntil(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"owner"}));

    owner.unregisterService(service);
    ASSERT_TRUE(stranger.registerService(service));
    // The new owner's signal is handed on once the relay has heard of the change of owner.
    for (const auto deadline = Clock::now() + kLimit;
         heard.size() < 2 && Clock::now() < deadline;) {
        sendSignal(owner, "old owner");
        sendSignal(stranger, "new owner");
        hearUntil(2);
    }
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[1], "new owner");
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "old owner"), 0);
}

}  // namespace
}  // namespace keyturn::platform::input_sources
