// The rules every provider keeps, each provider against a stand-in of its service: a selection
// is read back from the service, the source asked for is the one selected, and a call the
// service holds beyond the call's budget fails without waiting for it. What the provider did
// is read from its results and from the stand-in's own state, never from a clock.

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "input_sources/stand_in_session.h"
#include "linux/serve_event_loop.h"
#include "platform/linux/input_sources/fcitx5/fcitx5_provider.h"
#include "platform/linux/input_sources/ibus/ibus_provider.h"
#include "platform/linux/input_sources/kde/kde_keyboard_layouts.h"
#include "platform/linux/input_sources/sway/sway_keyboard_layouts.h"
#include "stand_ins/fcitx5_stand_in.h"
#include "stand_ins/ibus_stand_in.h"
#include "stand_ins/kde_stand_in.h"
#include "stand_ins/sway_stand_in.h"

namespace keyturn::testing {
namespace {

using platform::InputSource;
using platform::input_sources::InputSourceProvider;
using platform::input_sources::ProviderCandidate;

constexpr auto kLimit = std::chrono::seconds(10);

// A provider and the stand-in of its service; the provider goes first.
struct Service {
    std::unique_ptr<ServiceStandIn> standIn;
    std::unique_ptr<InputSourceProvider> provider;
};

// One kind of service: the names of its three sources, what identifiers start with, and how
// its stand-in (serving) and provider are made.
struct Shape {
    const char* name;
    std::vector<std::string> sources;
    std::string prefix;
    std::function<Service(const std::vector<std::string>& sources)> start;
};

// Tests are named by the shape alone.
void PrintTo(const Shape& shape, std::ostream* out) {
    *out << shape.name;
}

// The D-Bus stand-in serving on the bus, and the provider its candidate makes.
template <typename StandIn>
Service onBus(const std::string& bus, const ProviderCandidate& candidate,
              const std::vector<std::string>& sources) {
    auto standIn = std::make_unique<StandIn>(bus, sources);
    EXPECT_TRUE(standIn->own());
    return Service{std::move(standIn), candidate.make()};
}

const Shape kShapes[] = {
    {"fcitx5",
     {"keyboard-us", "keyboard-de", "pinyin"},
     "fcitx5:",
     [](const std::vector<std::string>& sources) {
         return onBus<Fcitx5StandIn>(standInSession().sessionBus,
                                     platform::input_sources::fcitx5::fcitx5Candidate(), sources);
     }},
    {"ibus",
     {"xkb:us::eng", "xkb:de::ger", "pinyin"},
     "ibus:",
     [](const std::vector<std::string>& sources) {
         return onBus<IbusStandIn>(standInSession().ibusBus,
                                   platform::input_sources::ibus::ibusCandidate(), sources);
     }},
    {"kde",
     {"us", "de", "fr"},
     "kde:",
     [](const std::vector<std::string>& sources) {
         return onBus<KdeStandIn>(standInSession().sessionBus,
                                  platform::input_sources::kde::kdeCandidate(), sources);
     }},
    {"sway",
     {"English (US)", "German", "French"},
     "sway:",
     [](const std::vector<std::string>& sources) {
         auto standIn =
             std::make_unique<SwayStandIn>(standInSession().socketFolder + "/sway.sock", sources);
         auto provider =
             std::make_unique<platform::input_sources::sway::SwayKeyboardLayouts>(standIn->path());
         return Service{std::move(standIn), std::move(provider)};
     }},
};

class ProviderRules : public ::testing::TestWithParam<Shape> {
protected:
    // A new turn of the event loop: what a provider kept for the turn before is gone.
    static void nextTurn() { QCoreApplication::processEvents(); }

    // The provider's sources, checked against the service's.
    std::vector<InputSource> listed(InputSourceProvider& provider) const {
        const auto sources = provider.enabledKeyboardInputSources();
        std::vector<std::string> identifiers;
        for (const InputSource& source : sources.value_or(std::vector<InputSource>{})) {
            identifiers.push_back(source.identifier.value_or(""));
        }
        std::vector<std::string> expected;
        for (const std::string& name : GetParam().sources) {
            expected.push_back(GetParam().prefix + name);
        }
        EXPECT_EQ(identifiers, expected);
        return sources.value_or(std::vector<InputSource>{});
    }

    // Whether the provider comes to name the source current, while the loop runs.
    static bool showsCurrent(InputSourceProvider& provider, const InputSource& source) {
        return serveEventLoopUntil(
            [&] {
                const auto current = provider.currentKeyboardInputSource();
                return current && current->identifier == source.identifier;
            },
            kLimit);
    }
};

// Answered at once, and answered a little late but well within the call's budget.
TEST_P(ProviderRules, SelectsExactlyTheSourceAskedForAndReadsItBack) {
    for (const Answer answer : {Answer::accept, Answer::lateWithinBudget}) {
        SCOPED_TRACE(answer == Answer::accept ? "at once" : "late within the budget");
        Service service = GetParam().start(GetParam().sources);
        const auto sources = listed(*service.provider);
        ASSERT_EQ(sources.size(), 3u);
        service.standIn->answerSelections(answer);

        for (const std::size_t index : {1u, 2u, 0u}) {
            SCOPED_TRACE(index);
            nextTurn();
            EXPECT_EQ(service.provider->selectInputSource(sources[index]), 0);
            EXPECT_EQ(service.standIn->current(), index);
            EXPECT_TRUE(showsCurrent(*service.provider, sources[index]));
        }
        EXPECT_EQ(service.standIn->selectionsReceived(), (std::vector<std::size_t>{1, 2, 0}));
    }
}

// What the service does with a selection of the second source, and which source it then has.
TEST_P(ProviderRules, ASelectionTheServiceDidNotTakeFails) {
    const struct {
        const char* name;
        Answer answer;
        std::size_t currentAfter;
    } cases[] = {
        {"refused", Answer::refuse, 0},
        {"another source became current", Answer::reportOther, 2},
        {"never answered", Answer::never, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Service service = GetParam().start(GetParam().sources);
        const auto sources = listed(*service.provider);
        ASSERT_EQ(sources.size(), 3u);
        nextTurn();
        service.standIn->answerSelections(c.answer);

        EXPECT_NE(service.provider->selectInputSource(sources[1]), 0);

        EXPECT_EQ(service.standIn->selectionsReceived().size(), 1u);
        EXPECT_EQ(service.standIn->current(), c.currentAfter);
        EXPECT_TRUE(showsCurrent(*service.provider, sources[c.currentAfter]));
    }
}

// The service takes the selection at once but holds its answer far beyond the call's budget:
// the call has failed while the answer is still held, and what the service did shows once the
// loop turns.
TEST_P(ProviderRules, ACallTheServiceHoldsFailsWithoutWaitingForItsAnswer) {
    Service service = GetParam().start(GetParam().sources);
    const auto sources = listed(*service.provider);
    ASSERT_EQ(sources.size(), 3u);
    nextTurn();
    service.standIn->answerSelections(Answer::late);

    const int status = service.provider->selectInputSource(sources[1]);
    const std::size_t heldOnReturn = service.standIn->heldAnswers();

    EXPECT_NE(status, 0);
    EXPECT_EQ(heldOnReturn, 1u);
    service.standIn->releaseHeld();
    EXPECT_TRUE(showsCurrent(*service.provider, sources[1]));
}

INSTANTIATE_TEST_SUITE_P(EachService, ProviderRules, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keyturn::testing
