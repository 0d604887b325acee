// What the D-Bus providers keep to beyond a selection, against stand-ins of their services: no
// call starts a service that is not running, a signal counts only from the name's owner and a
// flood of them leaves the provider answering, and a service that leaves and comes back is
// read anew.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "input_sources/stand_in_session.h"
#include "linux/serve_event_loop.h"
#include "platform/linux/input_sources/fcitx5/fcitx5_provider.h"
#include "platform/linux/input_sources/ibus/ibus_provider.h"
#include "platform/linux/input_sources/kde/kde_keyboard_layouts.h"
#include "stand_ins/ibus_stand_in.h"
#include "stand_ins/kde_stand_in.h"

namespace keyturn::testing {
namespace {

using platform::InputSource;
using platform::input_sources::InputSourceProvider;
using platform::input_sources::ProviderCandidate;
using Sender = DbusStandIn::Sender;

constexpr auto kLimit = std::chrono::seconds(10);

std::optional<std::string> currentOf(InputSourceProvider& provider) {
    const auto current = provider.currentKeyboardInputSource();
    return current ? current->identifier : std::nullopt;
}

// Whether the provider comes to name that source current, while the loop runs.
bool comesToShow(InputSourceProvider& provider, const std::string& identifier) {
    return serveEventLoopUntil([&] { return currentOf(provider) == identifier; }, kLimit);
}

// With none of the services running, everything the providers and their candidates do; the bus
// would start any of them on demand.
TEST(DbusServices, NoCallStartsAServiceThatIsNotRunning) {
    using namespace platform::input_sources;
    for (const ProviderCandidate& candidate :
         {fcitx5::fcitx5Candidate(), ibus::ibusCandidate(), kde::kdeCandidate()}) {
        SCOPED_TRACE(candidate.name);
        EXPECT_FALSE(candidate.present());
        const auto provider = candidate.make();
        provider->enabledKeyboardInputSources();
        provider->currentKeyboardInputSource();
        EXPECT_NE(provider->selectInputSource({0, candidate.name + ":us", {}, {}, {}}), 0);
        provider->combinationChosen("AnyShift", "ControlAny");
    }
    EXPECT_FALSE(anyServiceStarted());
}

// A stand-in, a provider of its service, and how a signal of the service names a source.
struct SignallingService {
    const char* name;
    std::function<std::unique_ptr<DbusStandIn>()> standIn;
    std::function<std::unique_ptr<InputSourceProvider>()> provider;
    // Sends the signal that names the source at index current, count times.
    std::function<void(DbusStandIn&, unsigned index, Sender, int count)> announce;
    std::vector<std::string> identifiers;
};

// A round trip on Qt's connection to the session bus: every signal the bus passed to it
// before has been read and waits on the loop.
void roundTrip(const QDBusConnection& bus) {
    bus.interface()->isServiceRegistered("org.freedesktop.DBus");
    QCoreApplication::processEvents();
}

const std::vector<std::string> kLayouts = {"us", "de", "fr"};
const std::vector<std::string> kEngines = {"xkb:us::eng", "xkb:de::ger", "pinyin"};

// The IBus provider on a connection of the test's own, so that it can make a round trip on it.
const QString kIbusConnection = "ibus-under-test";

const SignallingService kSignallingServices[] = {
    {"kde",
     [] { return std::make_unique<KdeStandIn>(standInSession().sessionBus, kLayouts); },
     [] { return platform::input_sources::kde::kdeCandidate().make(); },
     [](DbusStandIn& standIn, unsigned index, Sender sender, int count) {
         standIn.sendSignal("layoutChanged", {index}, sender, count);
     },
     {"kde:us", "kde:de", "kde:fr"}},
    {"ibus",
     [] { return std::make_unique<IbusStandIn>(standInSession().ibusBus, kEngines); },
     [] {
         return std::make_unique<platform::input_sources::ibus::IbusProvider>(
             QDBusConnection::connectToBus(QString::fromStdString(standInSession().ibusBus),
                                           kIbusConnection),
             std::make_unique<platform::input_sources::ibus::PreloadEngines>());
     },
     [](DbusStandIn& standIn, unsigned index, Sender sender, int count) {
         standIn.sendSignal("GlobalEngineChanged", {QString::fromStdString(kEngines.at(index))},
                            sender, count);
     },
     {"ibus:xkb:us::eng", "ibus:xkb:de::ger", "ibus:pinyin"}},
};

QDBusConnection providersBus(const std::string& name) {
    return name == "kde" ? QDBusConnection::sessionBus() : QDBusConnection(kIbusConnection);
}

// The owner moves the source; a stranger then names another; the owner floods its signal.
TEST(DbusServices, OnlyTheOwnersSignalsCountAndAFloodOfThemLeavesTheProviderAnswering) {
    for (const SignallingService& s : kSignallingServices) {
        SCOPED_TRACE(s.name);
        const auto standIn = s.standIn();
        ASSERT_TRUE(standIn->own());
        const auto provider = s.provider();
        ASSERT_EQ(currentOf(*provider), s.identifiers[0]);

        s.announce(*standIn, 1, Sender::owner, 1);
        EXPECT_TRUE(comesToShow(*provider, s.identifiers[1]));

        s.announce(*standIn, 2, Sender::stranger, 1);
        roundTrip(providersBus(s.name));
        EXPECT_EQ(currentOf(*provider), s.identifiers[1]);

        s.announce(*standIn, 2, Sender::owner, 20000);
        EXPECT_TRUE(comesToShow(*provider, s.identifiers[2]));
        // The flood is over: the provider's connection has read all of it (on a busy machine
        // reading it takes longer than a selection may), and it answers again.
        roundTrip(providersBus(s.name));
        const auto sources = provider->enabledKeyboardInputSources();
        ASSERT_TRUE(sources && sources->size() == 3);
        EXPECT_EQ(provider->selectInputSource(sources->at(0)), 0);
        EXPECT_EQ(standIn->current(), 0u);
    }
}

// Plasma's service leaves and comes back with other layouts: the provider lists the new ones.
TEST(DbusServices, AServiceThatLeftAndCameBackIsReadAnew) {
    KdeStandIn standIn(standInSession().sessionBus, {"us", "de", "fr"});
    ASSERT_TRUE(standIn.own());
    const auto provider = platform::input_sources::kde::kdeCandidate().make();
    const auto count = [&] {
        return provider->enabledKeyboardInputSources().value_or(std::vector<InputSource>{}).size();
    };
    ASSERT_EQ(count(), 3u);

    standIn.vanish();
    standIn.setNames({"us", "de"});
    ASSERT_TRUE(standIn.own());

    EXPECT_TRUE(serveEventLoopUntil([&] { return count() == 2; }, kLimit));
}

}  // namespace
}  // namespace keyturn::testing
