// What the D-Bus providers keep to beyond a selection, against stand-ins of their services: no
// call starts a service that is not running, a signal counts only from the name's owner and a
// flood of them leaves the provider answering, a service that leaves and comes back is read
// anew, and a failed call is told once, by its name and why.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <chrono>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

#include "input_sources/stand_in_session.h"
#include "linux/serve_event_loop.h"
#include "platform/api/notices.h"
#include "platform/linux/input_sources/fcitx5/fcitx5_provider.h"
#include "platform/linux/input_sources/ibus/ibus_provider.h"
#include "platform/linux/input_sources/kde/kde_keyboard_layouts.h"
#include "stand_ins/fcitx5_stand_in.h"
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

// The lines saying a service failed a call, as "<service> <call>: <why>", from the notices posted
// while it lives.
class FailureLines : public platform::NoticeSink {
public:
    FailureLines() {
        platform::installNoticeSink(this);
        // What was kept from before it came.
        lines.clear();
    }
    ~FailureLines() override { platform::installNoticeSink(nullptr); }
    FailureLines(const FailureLines&) = delete;
    FailureLines& operator=(const FailureLines&) = delete;

    void notice(const platform::Notice& notice) override {
        if (notice.key == "log.desktopLayoutServiceFailed") {
            lines.push_back(notice.arguments.at(0) + ": " + notice.arguments.at(1));
        }
    }

    std::vector<std::string> lines;
};

// A stand-in of the service of the provider so named.
std::unique_ptr<DbusStandIn> standInFor(const std::string& provider) {
    if (provider == "fcitx5") {
        return std::make_unique<Fcitx5StandIn>(standInSession().sessionBus, kLayouts);
    }
    if (provider == "ibus") {
        return std::make_unique<IbusStandIn>(standInSession().ibusBus, kEngines);
    }
    return std::make_unique<KdeStandIn>(standInSession().sessionBus, kLayouts);
}

ProviderCandidate candidateNamed(const std::string& provider) {
    using namespace platform::input_sources;
    return provider == "fcitx5" ? fcitx5::fcitx5Candidate()
           : provider == "ibus" ? ibus::ibusCandidate()
                                : kde::kdeCandidate();
}

// The provider selects the second source and the service refuses it (by an error reply, or by
// answering no) or never answers; then the provider reads the service again in later turns. The
// failed call is told in one line; the calls held back after a silence add none.
TEST(DbusServices, AFailedSelectionIsToldOnceByItsCallAndWhy) {
    const struct {
        const char* service;
        Answer answer;
        const char* line;
    } cases[] = {
        {"fcitx5", Answer::refuse,
         R"(org\.fcitx\.Fcitx5 SetCurrentIM: org\.fcitx\.Fcitx\.Error: not taken)"},
        {"fcitx5", Answer::never, R"(org\.fcitx\.Fcitx5 SetCurrentIM: no answer within \d+ ms)"},
        {"ibus", Answer::refuse,
         R"(org\.freedesktop\.IBus SetGlobalEngine: )"
         R"(org\.freedesktop\.DBus\.Error\.Failed: Cannot find engine)"},
        {"ibus", Answer::never,
         R"(org\.freedesktop\.IBus SetGlobalEngine: no answer within \d+ ms)"},
        {"kde", Answer::refuse, R"(org\.kde\.keyboard setLayout 1: refused)"},
        {"kde", Answer::never, R"(org\.kde\.keyboard setLayout: no answer within \d+ ms)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.service) +
                     (c.answer == Answer::never ? " never answers" : " refuses"));
        const auto standIn = standInFor(c.service);
        ASSERT_TRUE(standIn->own());
        const auto provider = candidateNamed(c.service).make();
        const auto sources = provider->enabledKeyboardInputSources();
        ASSERT_TRUE(sources && sources->size() == 3);
        QCoreApplication::processEvents();
        standIn->answerSelections(c.answer);
        FailureLines failures;

        EXPECT_NE(provider->selectInputSource(sources->at(1)), 0);
        EXPECT_TRUE(comesToShow(*provider, *sources->at(0).identifier));

        ASSERT_EQ(failures.lines.size(), 1u) << ::testing::PrintToString(failures.lines);
        EXPECT_TRUE(std::regex_match(failures.lines[0], std::regex(c.line))) << failures.lines[0];
    }
}

// With the service not on the bus, a switch (its list and its selection, in one turn) is told
// in one line, by its first call and the bus's answer; the next turn asks again.
TEST(DbusServices, AServiceNotOnTheBusIsToldOncePerTurn) {
    const struct {
        const char* provider;
        const char* line;
    } cases[] = {
        {"fcitx5", R"(org\.fcitx\.Fcitx5 CurrentInputMethodGroup: )"
                   R"(org\.freedesktop\.DBus\.Error\.NameHasNoOwner: .+)"},
        {"kde", R"(org\.kde\.keyboard getLayoutsList: )"
                R"(org\.freedesktop\.DBus\.Error\.NameHasNoOwner: .+)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.provider);
        const auto provider = candidateNamed(c.provider).make();
        FailureLines failures;
        for (int turn = 0; turn < 2; ++turn) {
            QCoreApplication::processEvents();
            EXPECT_FALSE(provider->enabledKeyboardInputSources());
            EXPECT_NE(provider->selectInputSource({0, std::string(c.provider) + ":us", {}, {}, {}}),
                      0);
        }
        ASSERT_EQ(failures.lines.size(), 2u) << ::testing::PrintToString(failures.lines);
        for (const std::string& line : failures.lines) {
            EXPECT_TRUE(std::regex_match(line, std::regex(c.line))) << line;
        }
    }
    EXPECT_FALSE(anyServiceStarted());
}

// A provider whose connection to the bus is gone says so for the call it could not make.
TEST(DbusServices, ACallWithoutTheBusSaysSo) {
    using namespace platform::input_sources;
    FailureLines failures;
    ibus::IbusProvider provider(QDBusConnection("never-connected"),
                                std::make_unique<ibus::PreloadEngines>());
    EXPECT_EQ(failures.lines,
              std::vector<std::string>{"org.freedesktop.IBus Get: not connected to the bus"});
    failures.lines.clear();
    QCoreApplication::processEvents();

    EXPECT_NE(provider.selectInputSource({0, "ibus:xkb:us::eng", {}, {}, {}}), 0);

    EXPECT_EQ(
        failures.lines,
        std::vector<std::string>{"org.freedesktop.IBus SetGlobalEngine: not connected to the bus"});
}

}  // namespace
}  // namespace keyturn::testing
