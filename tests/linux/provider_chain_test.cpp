// The chain of input-source providers on scripted candidates: which one serves, what it says,
// when it chooses again.

#include "platform/linux/input_sources/provider_chain.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/api/notices.h"
#include "platform/linux/input_sources/common/switch_budget.h"
#include "serve_event_loop.h"

namespace keyturn::platform::input_sources {
namespace {

// A provider that lists "<name>:a" and "<name>:b" and says what it was told in notices, which
// reach the main thread in order with the chain's own.
class ScriptedProvider : public InputSourceProvider {
public:
    explicit ScriptedProvider(std::string name) : name_(std::move(name)) {}
    std::optional<std::vector<InputSource>> enabledKeyboardInputSources() override {
        return std::vector<InputSource>{{0, name_ + ":a", {}, {}, {}},
                                        {1, name_ + ":b", {}, {}, {}}};
    }
    std::optional<InputSource> currentKeyboardInputSource() override { return std::nullopt; }
    int selectInputSource(const InputSource& source) override {
        postNotice({name_ + " select " + source.identifier.value_or(""), {}});
        return 0;
    }
    void combinationChosen(const std::string& shift, const std::string& key2) override {
        postNotice({name_ + " combination " + shift + "+" + key2, {}});
    }

private:
    std::string name_;
};

class NoWatch : public PresenceWatch {};

// The session the candidates see: which services are there, and the watches' callbacks.
struct ScriptedSession : NoticeSink {
    ScriptedSession() { installNoticeSink(this); }
    ~ScriptedSession() override { installNoticeSink(nullptr); }
    void notice(const Notice& notice) override {
        std::string line = notice.key;
        for (const std::string& argument : notice.arguments) {
            line += " | " + argument;
        }
        told.push_back(line);
    }

    std::vector<ProviderCandidate> candidates(const std::vector<std::string>& names) {
        std::vector<ProviderCandidate> list;
        for (const std::string& name : names) {
            list.push_back({
                .name = name,
                .description = name + " sources",
                .present = [this, name] { return present[name]; },
                .make = [name] { return std::make_unique<ScriptedProvider>(name); },
                .watch =
                    [this, name](std::function<void()> changed) {
                        watches[name] = std::move(changed);
                        return std::make_unique<NoWatch>();
                    },
            });
        }
        return list;
    }

    std::map<std::string, bool> present;
    std::map<std::string, std::function<void()>> watches;
    std::vector<std::string> told;
};

constexpr auto kLimit = std::chrono::seconds(10);

// Waits for the work queued on the chain's thread so far, then runs on the main thread what
// that work sent back.
void settle(ProviderChain& chain) {
    chain.currentKeyboardInputSource();
    QCoreApplication::processEvents();
}

class ProviderChainTest : public ::testing::Test {
    int argc_ = 1;
    char name_[16] = "provider_chain";
    char* argv_[1] = {name_};
    QCoreApplication application_{argc_, argv_};
};

TEST_F(ProviderChainTest, ChoosesTheFirstPresentOrTheForcedOneAndSaysWhichWithItsSources) {
    struct Case {
        const char* name;
        std::map<std::string, bool> present;
        std::optional<std::string> forced;
        std::string chosen;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"the first present in order",
         {{"ibus", true}, {"xkb", true}},
         std::nullopt,
         "ibus",
         {"log.inputSourcesChosen | ibus sources | a, b"}},
        {"forced, though absent",
         {{"xkb", true}},
         "fcitx5",
         "fcitx5",
         {"log.inputSourcesChosen | fcitx5 sources | a, b"}},
        {"an unknown name is said and ignored",
         {{"xkb", true}},
         "sway",
         "xkb",
         {"log.inputSourcesUnknownChoice | sway | fcitx5, ibus, xkb",
          "log.inputSourcesChosen | xkb sources | a, b"}},
        {"nothing present", {}, std::nullopt, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSession session;
        session.present = c.present;

        ProviderChain chain(session.candidates({"fcitx5", "ibus", "xkb"}), c.forced);
        settle(chain);

        EXPECT_EQ(chain.chosenName(), c.chosen);
        EXPECT_EQ(session.told, c.told);
        EXPECT_EQ(chain.selectInputSource({0, "x:a", {}, {}, {}}), c.chosen.empty() ? -50 : 0);
        EXPECT_EQ(chain.enabledKeyboardInputSources().has_value(), !c.chosen.empty());
    }
}

// Each step: a service appears or leaves and its watch fires; the chain's choice after it and
// what was told (notices, and the combination to a provider made anew).
TEST_F(ProviderChainTest,
       ChoosesAgainWhenAWatchedServiceAppearsOrLeavesAndTellsTheNewOneTheCombination) {
    struct Step {
        const char* name;
        const char* service;
        bool present;
        std::string chosen;
        std::vector<std::string> told;
    };
    const Step steps[] = {
        {"fcitx5 starts late",
         "fcitx5",
         true,
         "fcitx5",
         {"log.inputSourcesChosen | fcitx5 sources | a, b",
          "fcitx5 combination AnyShift+ControlAny"}},
        {"ibus appearing below it changes nothing", "ibus", true, "fcitx5", {}},
        {"fcitx5 restarted is made anew",
         "fcitx5",
         true,
         "fcitx5",
         {"log.inputSourcesChosen | fcitx5 sources | a, b",
          "fcitx5 combination AnyShift+ControlAny"}},
        {"fcitx5 leaves",
         "fcitx5",
         false,
         "ibus",
         {"log.inputSourcesChosen | ibus sources | a, b", "ibus combination AnyShift+ControlAny"}},
    };
    ScriptedSession session;
    session.present = {{"xkb", true}};
    ProviderChain chain(session.candidates({"fcitx5", "ibus", "xkb"}), std::nullopt);
    chain.combinationChosen("AnyShift", "ControlAny");
    settle(chain);
    EXPECT_EQ(chain.chosenName(), "xkb");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        session.told.clear();
        session.present[step.service] = step.present;

        session.watches.at(step.service)();
        settle(chain);

        EXPECT_EQ(chain.chosenName(), step.chosen);
        EXPECT_EQ(session.told, step.told);
    }
}

// A provider that answers at once is made and called on the main thread, so its switch needs no
// hop between threads; once a service of the provider thread is chosen instead, that one serves.
TEST_F(ProviderChainTest, AProviderThatAnswersAtOnceServesFromTheMainThreadUntilAnotherIsChosen) {
    ScriptedSession session;
    session.present = {{"xkb", true}};
    std::vector<ProviderCandidate> candidates = session.candidates({"ibus", "xkb"});
    std::vector<QThread*> madeOn;
    candidates[1].answersAtOnce = true;
    candidates[1].make = [&madeOn, make = candidates[1].make] {
        madeOn.push_back(QThread::currentThread());
        return make();
    };
    std::vector<std::string> outcomes;
    auto switchToFirst = [&](ProviderChain& chain) {
        chain.switchInputSource([](const std::vector<InputSource>& enabled,
                                   const std::optional<InputSource>&) { return enabled.front(); },
                                [&](const SwitchOutcome& outcome) {
                                    outcomes.push_back(outcome.source->identifier.value_or(""));
                                });
    };
    ProviderChain chain(std::move(candidates), std::nullopt);
    chain.combinationChosen("AnyShift", "ControlAny");
    settle(chain);
    EXPECT_EQ(chain.chosenName(), "xkb");
    EXPECT_EQ(madeOn, std::vector<QThread*>{QThread::currentThread()});

    switchToFirst(chain);
    EXPECT_EQ(outcomes, std::vector<std::string>{"xkb:a"}) << "the switch went through a thread";

    session.present["ibus"] = true;
    session.watches.at("ibus")();
    settle(chain);
    EXPECT_EQ(chain.chosenName(), "ibus");
    switchToFirst(chain);
    ASSERT_TRUE(testing::serveEventLoopUntil([&] { return outcomes.size() == 2; }, kLimit));
    EXPECT_EQ(outcomes.back(), "ibus:a");
    EXPECT_EQ(session.told, (std::vector<std::string>{
                                "log.inputSourcesChosen | xkb sources | a, b",
                                "xkb combination AnyShift+ControlAny", "xkb select xkb:a",
                                "log.inputSourcesChosen | ibus sources | a, b",
                                "ibus combination AnyShift+ControlAny", "ibus select ibus:a"}));
}

// A provider of "g:a" and "g:b" whose selections wait until the test lets them go, one by
// one. A selection set to show late fails, and its source becomes current once the provider's
// loop turns, as a service that was slow to answer switches after all and says so.
class GatedProvider : public InputSourceProvider {
public:
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        int selectionsWaiting = 0;
        int selectionsLetGo = 0;
        std::atomic<bool> showLate = false;
        // Whether every selection had to end by the deadline its listing had.
        std::atomic<bool> oneDeadline = true;

        void letOneGo() {
            const std::lock_guard lock(mutex);
            ++selectionsLetGo;
            opened.notify_all();
        }
        int waiting() {
            const std::lock_guard lock(mutex);
            return selectionsWaiting;
        }
    };

    explicit GatedProvider(Gate& gate) : gate_(gate) {}

    std::optional<std::vector<InputSource>> enabledKeyboardInputSources() override {
        listedBy_ = callDeadline();
        return std::vector<InputSource>{source("g:a", 0), source("g:b", 1)};
    }
    std::optional<InputSource> currentKeyboardInputSource() override {
        return source(current_ == 0 ? "g:a" : "g:b", current_);
    }
    int selectInputSource(const InputSource& selected) override {
        gate_.oneDeadline = gate_.oneDeadline && listedBy_ == callDeadline();
        std::unique_lock lock(gate_.mutex);
        const int turn = ++gate_.selectionsWaiting;
        gate_.opened.wait(lock, [&] { return gate_.selectionsLetGo >= turn; });
        if (gate_.showLate) {
            QTimer::singleShot(0, &context_, [this, selected] {
                current_ = selected.handle;
                changed_(currentKeyboardInputSource());
            });
            return kSelectionFailed;
        }
        current_ = selected.handle;
        return 0;
    }
    void watchCurrentInputSource(
        std::function<void(const std::optional<InputSource>&)> changed) override {
        changed_ = std::move(changed);
    }

private:
    static InputSource source(const char* identifier, std::uint64_t handle) {
        return {handle, identifier, kTISCategoryKeyboardInputSource, kTISTypeKeyboardLayout, {}};
    }

    Gate& gate_;
    Deadline listedBy_;
    std::uint64_t current_ = 0;
    std::function<void(const std::optional<InputSource>&)> changed_;
    QObject context_;
};

// The chain with the gated provider, and what came back to the main thread in order: the
// notices, each switch's outcome and each current source the watcher was told.
struct GatedChain : NoticeSink {
    GatedChain() : chain(candidates(), std::nullopt) {
        installNoticeSink(this);
        chain.watchCurrentInputSource([this](const std::optional<InputSource>& current) {
            heard.push_back("current " + current->identifier.value_or(""));
        });
    }
    ~GatedChain() override { installNoticeSink(nullptr); }

    // Serves the loop until the watcher has been told the source current at the start (once
    // for the choice, once for the watch), then forgets that.
    bool started() {
        const bool told =
            testing::serveEventLoopUntil([this] { return heard.size() == 2; }, kLimit);
        heard.clear();
        return told;
    }

    std::vector<ProviderCandidate> candidates() {
        return {{
            .name = "gated",
            .description = "gated sources",
            .present = [] { return true; },
            .make = [this] { return std::make_unique<GatedProvider>(gate); },
            .watch = nullptr,
        }};
    }
    void notice(const Notice& notice) override {
        if (notice.key != "log.inputSourcesChosen") {
            heard.push_back(notice.key + " " + notice.arguments.front());
        }
    }
    // Asks for a switch to the source after the current one.
    void switchToNext() {
        chain.switchInputSource(
            [](const std::vector<InputSource>& enabled, const std::optional<InputSource>& current) {
                return enabled[(current->handle + 1) % enabled.size()];
            },
            [this](const SwitchOutcome& outcome) {
                const bool selected = outcome.kind == SwitchOutcome::Kind::selected;
                heard.push_back((selected ? "selected " : "failed ") +
                                outcome.source->identifier.value_or(""));
            });
    }

    GatedProvider::Gate gate;
    std::vector<std::string> heard;
    ProviderChain chain;
};

TEST_F(ProviderChainTest, TheMainLoopRunsWhileASelectionWaitsAndRequestsRunInTurnFromThenCurrent) {
    GatedChain gated;
    ASSERT_TRUE(gated.started());

    gated.switchToNext();
    ASSERT_TRUE(testing::serveEventLoopUntil([&] { return gated.gate.waiting() == 1; }, kLimit));
    gated.switchToNext();
    bool posted = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { posted = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(testing::serveEventLoopUntil([&] { return posted; }, kLimit));
    EXPECT_TRUE(gated.heard.empty());
    EXPECT_EQ(gated.gate.waiting(), 1) << "the second switch began before the first ended";

    gated.gate.letOneGo();
    ASSERT_TRUE(testing::serveEventLoopUntil([&] { return gated.gate.waiting() == 2; }, kLimit));
    gated.gate.letOneGo();
    ASSERT_TRUE(testing::serveEventLoopUntil([&] { return gated.heard.size() == 4; }, kLimit));
    EXPECT_EQ(gated.heard, (std::vector<std::string>{"selected g:b", "current g:b", "selected g:a",
                                                     "current g:a"}));
    EXPECT_TRUE(gated.gate.oneDeadline) << "each switch has one budget for all its calls";
}

TEST_F(ProviderChainTest, ASelectionThatShowsAfterItsSwitchFailedIsSaid) {
    GatedChain gated;
    ASSERT_TRUE(gated.started());
    gated.gate.showLate = true;
    gated.gate.letOneGo();

    gated.switchToNext();

    ASSERT_TRUE(testing::serveEventLoopUntil([&] { return gated.heard.size() == 3; }, kLimit));
    EXPECT_EQ(gated.heard, (std::vector<std::string>{
                               "failed g:b", "log.inputSourceSelectedLate g:b", "current g:b"}));
}

}  // namespace
}  // namespace keyturn::platform::input_sources
