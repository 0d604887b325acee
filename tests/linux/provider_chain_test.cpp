// The chain of input-source providers on scripted candidates: which one serves, what it says,
// when it chooses again.

#include "platform/linux/input_sources/provider_chain.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "platform/api/notices.h"

namespace keyturn::platform::input_sources {
namespace {

// A provider that lists "<name>:a" and "<name>:b" and records what it was told.
class ScriptedProvider : public InputSourceProvider {
public:
    ScriptedProvider(std::string name, std::vector<std::string>& told)
        : name_(std::move(name)), told_(told) {}
    std::optional<std::vector<InputSource>> enabledKeyboardInputSources() override {
        return std::vector<InputSource>{{0, name_ + ":a", {}, {}, {}},
                                        {1, name_ + ":b", {}, {}, {}}};
    }
    std::optional<InputSource> currentKeyboardInputSource() override { return std::nullopt; }
    int selectInputSource(const InputSource& source) override {
        told_.push_back(name_ + " select " + source.identifier.value_or(""));
        return 0;
    }
    void combinationChosen(const std::string& shift, const std::string& key2) override {
        told_.push_back(name_ + " combination " + shift + "+" + key2);
    }

private:
    std::string name_;
    std::vector<std::string>& told_;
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
                .make = [this, name] { return std::make_unique<ScriptedProvider>(name, told); },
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

TEST(ProviderChainTest, ChoosesTheFirstPresentOrTheForcedOneAndSaysWhichWithItsSources) {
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

        EXPECT_EQ(chain.chosenName(), c.chosen);
        EXPECT_EQ(session.told, c.told);
        EXPECT_EQ(chain.selectInputSource({0, "x:a", {}, {}, {}}), c.chosen.empty() ? -50 : 0);
        EXPECT_EQ(chain.enabledKeyboardInputSources().has_value(), !c.chosen.empty());
    }
}

// Each step: a service appears or leaves and its watch fires; the chain's choice after it and
// what was told (notices, and the combination to a provider made anew).
TEST(ProviderChainTest,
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
    EXPECT_EQ(chain.chosenName(), "xkb");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        session.told.clear();
        session.present[step.service] = step.present;

        session.watches.at(step.service)();

        EXPECT_EQ(chain.chosenName(), step.chosen);
        EXPECT_EQ(session.told, step.told);
    }
}

}  // namespace
}  // namespace keyturn::platform::input_sources
