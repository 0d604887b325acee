// Which provider the session's chain chooses, from the services present: each candidate's
// present() against stand-ins of the services, in the chain's order, and the chain itself
// choosing again when a service leaves and comes back.

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "input_sources/stand_in_session.h"
#include "linux/serve_event_loop.h"
#include "platform/api/notices.h"
#include "platform/linux/input_sources/provider_chain.h"
#include "platform/linux/input_sources/session_candidates.h"
#include "stand_ins/fcitx5_stand_in.h"
#include "stand_ins/ibus_stand_in.h"
#include "stand_ins/kde_stand_in.h"
#include "stand_ins/sway_stand_in.h"

namespace keyturn::testing {
namespace {

using platform::input_sources::ProviderChain;
using platform::input_sources::sessionCandidates;

constexpr auto kLimit = std::chrono::seconds(10);

// The stand-ins of the services named, serving; sway's socket is named in SWAYSOCK while it
// lives.
class PresentServices {
public:
    explicit PresentServices(const std::set<std::string>& names) {
        const StandInSession& session = standInSession();
        if (names.contains("fcitx5")) {
            own(std::make_unique<Fcitx5StandIn>(session.sessionBus,
                                                std::vector<std::string>{"keyboard-us"}));
        }
        if (names.contains("ibus")) {
            own(std::make_unique<IbusStandIn>(session.ibusBus,
                                              std::vector<std::string>{"xkb:us::eng"}));
        }
        if (names.contains("kde")) {
            own(std::make_unique<KdeStandIn>(session.sessionBus, std::vector<std::string>{"us"}));
        }
        if (names.contains("sway")) {
            startSway();
            ::setenv("SWAYSOCK", sway_->path().c_str(), 1);
        }
    }
    ~PresentServices() { ::unsetenv("SWAYSOCK"); }

    DbusStandIn& operator[](std::size_t index) { return *dbus_.at(index); }
    SwayStandIn& sway() { return *sway_; }
    // Its socket is made anew at the same path.
    void startSway() {
        sway_ = std::make_unique<SwayStandIn>(standInSession().socketFolder + "/sway.sock",
                                              std::vector<std::string>{"English (US)"});
    }
    // Its socket goes; SWAYSOCK still names it.
    void stopSway() { sway_.reset(); }

private:
    void own(std::unique_ptr<DbusStandIn> standIn) {
        EXPECT_TRUE(standIn->own());
        dbus_.push_back(std::move(standIn));
    }

    std::vector<std::unique_ptr<DbusStandIn>> dbus_;
    std::unique_ptr<SwayStandIn> sway_;
};

// The name of the first candidate, in the chain's order, whose service is present.
std::string firstPresent() {
    for (const auto& candidate : sessionCandidates("")) {
        if (candidate.present()) {
            return candidate.name;
        }
    }
    return "";
}

bool chainChooses(const ProviderChain& chain, const std::string& name) {
    return serveEventLoopUntil([&] { return chain.chosenName() == name; }, kLimit);
}

TEST(ChainChoice, TheFirstServicePresentInTheChainsOrderServes) {
    const struct {
        std::set<std::string> present;
        std::string chosen;
    } cases[] = {
        {{"fcitx5", "ibus", "kde", "sway"}, "fcitx5"},
        {{"ibus", "kde", "sway"}, "ibus"},
        {{"kde", "sway"}, "kde"},
        {{"sway"}, "sway"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        const PresentServices services(c.present);

        EXPECT_EQ(firstPresent(), c.chosen);
        const ProviderChain chain(sessionCandidates(""), std::nullopt);
        EXPECT_TRUE(chainChooses(chain, c.chosen));
    }
}

// fcitx5 leaves while it serves and comes back; Plasma's service serves meanwhile.
TEST(ChainChoice, AServiceThatLeavesAndComesBackIsChosenAgain) {
    PresentServices services({"fcitx5", "kde"});
    DbusStandIn& fcitx5 = services[0];
    const ProviderChain chain(sessionCandidates(""), std::nullopt);
    ASSERT_TRUE(chainChooses(chain, "fcitx5"));

    fcitx5.vanish();
    EXPECT_TRUE(chainChooses(chain, "kde"));

    ASSERT_TRUE(fcitx5.own());
    EXPECT_TRUE(chainChooses(chain, "fcitx5"));
}

// Counts the choices of sway's provider the chain posts from now on.
class SwayChoices : public platform::NoticeSink {
public:
    SwayChoices() {
        platform::installNoticeSink(this);
        // What was kept before this test is not its own.
        count = 0;
    }
    ~SwayChoices() override { platform::installNoticeSink(nullptr); }

    void notice(const platform::Notice& notice) override {
        if (notice.key == "log.inputSourcesChosen" &&
            notice.arguments.at(0) == "sway keyboard layouts") {
            ++count;
        }
        if (notice.key == "log.desktopLayoutServiceFailed" &&
            notice.arguments.at(0) == "sway IPC events") {
            ++streamsDropped;
        }
    }

    int count = 0;
    int streamsDropped = 0;
};

bool answersWithSwaysLayout(ProviderChain& chain) {
    const auto current = chain.currentKeyboardInputSource();
    return current && current->identifier == "sway:English (US)";
}

// sway floods every stream of events: each is dropped, and the chain makes a new provider
// after it, which answers once the flood stops.
TEST(ChainChoice, AFloodedEventStreamLeadsToANewChoice) {
    SwayChoices choices;
    PresentServices services({"sway"});
    services.sway().floodEvents(true);
    ProviderChain chain(sessionCandidates(""), std::nullopt);

    ASSERT_TRUE(serveEventLoopUntil([&] { return choices.count >= 2; }, kLimit));
    EXPECT_GE(choices.streamsDropped, 1);
    services.sway().floodEvents(false);
    EXPECT_TRUE(answersWithSwaysLayout(chain));
}

// sway's socket goes and comes back, or is made anew at once: sway is chosen again each time,
// and the new provider answers.
TEST(ChainChoice, ASwaySocketMadeAgainIsChosenAgain) {
    SwayChoices choices;
    PresentServices services({"sway"});
    ProviderChain chain(sessionCandidates(""), std::nullopt);
    ASSERT_TRUE(chainChooses(chain, "sway"));

    services.stopSway();
    EXPECT_TRUE(chainChooses(chain, ""));
    services.startSway();
    EXPECT_TRUE(chainChooses(chain, "sway"));
    EXPECT_TRUE(answersWithSwaysLayout(chain));

    const int chosen = choices.count;
    services.stopSway();
    services.startSway();
    EXPECT_TRUE(serveEventLoopUntil([&] { return choices.count > chosen; }, kLimit));
    EXPECT_TRUE(answersWithSwaysLayout(chain));
}

}  // namespace
}  // namespace keyturn::testing
