// The application with the real input-method daemons of a private session (started by
// run_in_private_session.sh): which input sources it chooses and says so, chords cycling
// through fcitx5's input methods and IBus's engines, a framework that refuses, one that does
// not answer, one killed and started again, lists changed while it runs; and the XKB groups
// checked against a client that puts the group back. Keys are pressed through XTest.

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_process.h"
#include "english_lines.h"
#include "framework_daemons.h"
#include "platform/api/notices.h"
#include "platform/linux/input_sources/fcitx5/fcitx5_provider.h"
#include "platform/linux/input_sources/ibus/ibus_provider.h"
#include "platform/linux/input_sources/xkb/xkb_groups_provider.h"
#include "test_x_client.h"

namespace keyturn::testing {
namespace {

using namespace std::chrono_literals;

// Generous: the machines running these are shared.
constexpr auto kLimit = 10000ms;
// Chords further apart than the application's 0.2 s debounce.
constexpr auto kBetweenChords = 250ms;

// X keycodes.
constexpr unsigned kShiftR = 62;
constexpr unsigned kControlL = 37;

std::string switched(const std::string& identifier) {
    return english("log.inputSourceSwitched", {identifier});
}

const std::string kFailed = english("log.inputSourceSwitchFailed", {"-50"});
const std::string kStarted = english("log.appStarted", {"Either Shift + Either Ctrl"});

std::string chosen(const std::string& description, const std::string& sources) {
    return english("log.inputSourcesChosen", {description, sources});
}

const std::string kXkbChosen = chosen("XKB groups", "us, de, fr");

// Each listed source as "<identifier> / <the name people read>".
std::vector<std::string> identifiersAndNames(platform::InputSourceService& service) {
    std::vector<std::string> listed;
    for (const auto& source :
         service.enabledKeyboardInputSources().value_or(std::vector<platform::InputSource>{})) {
        listed.push_back(source.identifier.value_or("") + " / " +
                         source.localizedName.value_or(""));
    }
    return listed;
}

// A service stopped (SIGSTOP) while chords ask it for a switch, then let go on.
struct StoppedService {
    std::function<void()> pause;
    std::function<void()> resume;
    // The identifier of the source the service itself says is current; none while it does not
    // answer.
    std::function<std::optional<std::string>()> current;
    // The identifiers of its sources, in order.
    std::vector<std::string> sources;
    // The outcome line of a chord while it is stopped.
    std::string failure;
};

// A daemon as a stopped service, its sources named prefix + name; currentName gives the
// daemon's own name of its current source.
template <typename Daemon>
StoppedService stoppedDaemon(Daemon& daemon, const std::string& prefix,
                             const std::vector<std::string>& names,
                             std::function<std::optional<std::string>()> currentName,
                             std::string failure) {
    StoppedService service{[&daemon] { daemon.pause(); },
                           [&daemon] { daemon.resume(); },
                           [prefix, currentName = std::move(currentName)] {
                               const auto name = currentName();
                               return name ? std::optional(prefix + *name) : std::nullopt;
                           },
                           {},
                           std::move(failure)};
    for (const std::string& name : names) {
        service.sources.push_back(prefix + name);
    }
    return service;
}

class InputMethodE2eTest : public ::testing::Test {
protected:
    // fcitx5 rewrites the keymap to the layout of its input method: each test starts from and
    // leaves the three layouts.
    InputMethodE2eTest() { restoreKeymap(); }
    ~InputMethodE2eTest() override {
        app_.reset();
        restoreKeymap();
    }

    void restoreKeymap() {
        EXPECT_EQ(std::system("setxkbmap -layout us,de,fr"), 0);
        keyboard_.lockGroup(0);
    }

    // Starts the application and waits for its last start-up line.
    ChildProcess& startApp(EnvironmentChanges environment = {}) {
        environment["LANG"] = "en_US.UTF-8";
        app_ = std::make_unique<ChildProcess>(kApp, environment);
        EXPECT_TRUE(app_->waitForLine(kStarted, kLimit)) << app_->errorOutput();
        return *app_;
    }

    bool logged(const std::string& line) const {
        const auto lines = app_->lineTexts();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Presses the combination and returns the switch's outcome line: switched or failed.
    std::string chord() {
        std::this_thread::sleep_for(kBetweenChords);
        const std::size_t before = app_->lines().size();
        keyboard_.key(kShiftR, true);
        keyboard_.key(kControlL, true);
        keyboard_.key(kControlL, false);
        keyboard_.key(kShiftR, false);
        const std::string switchedPrefix = english("log.inputSourceSwitched", {""});
        const std::string failedPrefix = english("log.inputSourceSwitchFailed", {""});
        const std::string unavailable = english("log.inputSourcesUnavailable");
        for (auto deadline = std::chrono::steady_clock::now() + kLimit;
             std::chrono::steady_clock::now() < deadline;) {
            app_->waitForLineCount(app_->lines().size() + 1, 100ms);
            for (std::size_t i = before; i < app_->lines().size(); ++i) {
                const std::string& text = app_->lines()[i].text;
                if (text.starts_with(switchedPrefix) || text.starts_with(failedPrefix) ||
                    text == unavailable) {
                    return text;
                }
            }
        }
        return "no outcome";
    }

    std::vector<std::string> chords(int count) {
        std::vector<std::string> outcomes;
        for (int i = 0; i < count; ++i) {
            outcomes.push_back(chord());
        }
        return outcomes;
    }

    // Presses `count` chords while the service is stopped: each ends in its failure line,
    // never in a switched one. Once it goes on, what it shows is what the lines say: the
    // source last said switched to (or the one the service showed before), unless a line says
    // a failed switch took effect after all. The next chord goes on from there, and by its
    // outcome every line about the stopped time has come.
    void expectStalledChordsToldTruly(const StoppedService& service, int count) {
        SCOPED_TRACE(std::to_string(count) + " chord(s) while stopped");
        const std::optional<std::string> before = service.current();
        const std::size_t from = app_->lines().size();
        service.pause();
        const std::vector<std::string> outcomes = chords(count);
        service.resume();
        EXPECT_EQ(outcomes, std::vector<std::string>(count, service.failure));
        std::optional<std::string> shown;
        ASSERT_TRUE(eventually([&] { return (shown = service.current()).has_value(); }, kLimit));

        const std::string next = chord();
        const auto lines = app_->lineTexts();
        const auto first = lines.begin() + static_cast<std::ptrdiff_t>(from);
        const std::vector<std::string> stalledTime(first, std::find(first, lines.end(), next));
        EXPECT_EQ(said(service.sources, before, stalledTime), shown)
            << "the service shows " << shown.value_or("none");
        const auto at = std::find(service.sources.begin(), service.sources.end(), *shown);
        ASSERT_NE(at, service.sources.end());
        const std::string following =
            std::next(at) == service.sources.end() ? service.sources.front() : *std::next(at);
        EXPECT_EQ(next, switched(following));
        EXPECT_EQ(service.current(), following);
    }

    // The source the lines say is current: `before`, then each switched or late line.
    static std::optional<std::string> said(const std::vector<std::string>& sources,
                                           std::optional<std::string> before,
                                           const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            for (const std::string& source : sources) {
                if (line == switched(source) ||
                    line == english("log.inputSourceSelectedLate", {source})) {
                    before = source;
                }
            }
        }
        return before;
    }

    TestXClient keyboard_;
    std::unique_ptr<ChildProcess> app_;
};

// fcitx5 ---------------------------------------------------------------------------------------

const std::vector<std::string> kInputMethods{"keyboard-us", "hangul", "keyboard-de"};
const std::string kFcitx5Chosen =
    chosen("fcitx5 input methods", "keyboard-us, hangul, keyboard-de");

class Fcitx5E2eTest : public InputMethodE2eTest {
protected:
    Fcitx5E2eTest() : fcitx5_(kInputMethods) {}

    void SetUp() override {
        ASSERT_TRUE(keyboard_.connected());
        ASSERT_TRUE(fcitx5_.start());
        ASSERT_TRUE(fcitx5_.focusNewInputContext());
        fcitx5_.setCurrentInputMethod("keyboard-us");
    }

    Fcitx5Daemon fcitx5_;
};

TEST_F(Fcitx5E2eTest, NamesItsInputMethodsAndTheHotKeyClashThenCyclesThroughThemAndWraps) {
    auto& app = startApp();

    // Chosen on the chain's own thread, after start-up: the clash is said right after.
    const std::string clash = english(
        "log.fcitx5HotKeyClash",
        {"Control+Shift_L, Control+Shift_R", "EnumerateForwardKeys, EnumerateBackwardKeys"});
    ASSERT_TRUE(app.waitForLine(clash, kLimit));
    const auto lines = app.lineTexts();
    const auto chosenLine = std::find(lines.begin(), lines.end(), kFcitx5Chosen);
    ASSERT_NE(chosenLine, lines.end());
    EXPECT_EQ(*std::next(chosenLine), clash);

    // Each outcome beside what fcitx5 itself then says is current.
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        const std::string outcome = chord();
        seen.push_back(outcome + " / " + fcitx5_.currentInputMethod());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{switched("fcitx5:hangul") + " / hangul",
                                              switched("fcitx5:keyboard-de") + " / keyboard-de",
                                              switched("fcitx5:keyboard-us") + " / keyboard-us",
                                              switched("fcitx5:hangul") + " / hangul"}));
}

// The input methods as fcitx5 names them for people, the current one too.
TEST_F(Fcitx5E2eTest, ListsItsInputMethodsByTheNamesFcitx5Shows) {
    platform::input_sources::fcitx5::Fcitx5Provider provider(QDBusConnection::sessionBus());
    EXPECT_EQ(identifiersAndNames(provider),
              (std::vector<std::string>{"fcitx5:keyboard-us / Keyboard - English (US)",
                                        "fcitx5:hangul / Hangul",
                                        "fcitx5:keyboard-de / Keyboard - German"}));
    const auto current = provider.currentKeyboardInputSource();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->localizedName, "Keyboard - English (US)");
}

TEST_F(Fcitx5E2eTest, ARefusingOrSilentFcitx5FailsTheSwitchAndTheNextChordWorks) {
    startApp();

    // Without an input context fcitx5 takes no input method: the read-back tells.
    fcitx5_.destroyInputContext();
    EXPECT_EQ(chord(), kFailed);
    ASSERT_TRUE(fcitx5_.focusNewInputContext());
    fcitx5_.setCurrentInputMethod("keyboard-us");
    EXPECT_EQ(chord(), switched("fcitx5:hangul"));

    // A stopped fcitx5 does not give its list, which the switch asks for first: nothing is
    // selected.
    const auto stopped = stoppedDaemon(
        fcitx5_, "fcitx5:", kInputMethods,
        [this]() -> std::optional<std::string> {
            const std::string name = fcitx5_.currentInputMethod();
            return name.empty() ? std::nullopt : std::optional(name);
        },
        english("log.inputSourcesUnavailable"));
    // Told at once and after several chords failed.
    for (const int count : {1, 3}) {
        expectStalledChordsToldTruly(stopped, count);
    }
}

TEST_F(Fcitx5E2eTest, FollowsFcitx5KilledAndStartedAgainAndItsGroupChanged) {
    auto& app = startApp();

    fcitx5_.stop();
    // fcitx5 left the keymap at the layout of its last input method.
    const std::string xkbWithAnyGroups = chosen("XKB groups", "");
    ASSERT_TRUE(app.waitForLine(xkbWithAnyGroups.substr(0, xkbWithAnyGroups.size() - 1), kLimit));
    restoreKeymap();
    EXPECT_EQ(chord(), switched("xkb:de"));

    ASSERT_TRUE(fcitx5_.start());
    ASSERT_TRUE(app.waitForLine(kFcitx5Chosen, kLimit));
    ASSERT_TRUE(fcitx5_.focusNewInputContext());
    fcitx5_.setCurrentInputMethod("keyboard-us");
    EXPECT_EQ(chord(), switched("fcitx5:hangul"));

    ASSERT_TRUE(fcitx5_.setGroup({"hangul", "keyboard-fr"}));
    fcitx5_.setCurrentInputMethod("hangul");
    EXPECT_EQ(chords(2), (std::vector<std::string>{switched("fcitx5:keyboard-fr"),
                                                   switched("fcitx5:hangul")}));
}

// The clash line for each combination against fcitx5's default hot keys.
class RecordedNotices : public platform::NoticeSink {
public:
    RecordedNotices() { platform::installNoticeSink(this); }
    ~RecordedNotices() override { platform::installNoticeSink(nullptr); }
    void notice(const platform::Notice& notice) override { notices.push_back(notice); }
    std::vector<platform::Notice> notices;
};

TEST_F(Fcitx5E2eTest, SaysWhichOfItsDefaultHotKeysFireOnTheChosenCombination) {
    struct Case {
        const char* shift;
        const char* key2;
        std::vector<std::string> arguments;  // none: no line
    };
    const Case cases[] = {
        {"AnyShift",
         "ControlAny",
         {"Control+Shift_L, Control+Shift_R", "EnumerateForwardKeys, EnumerateBackwardKeys"}},
        {"RightShift", "ControlLeft", {"Control+Shift_R", "EnumerateBackwardKeys"}},
        {"LeftShift", "OptionAny", {}},
        {"AnyShift", "CommandAny", {}},
    };
    platform::input_sources::fcitx5::Fcitx5Provider provider(QDBusConnection::sessionBus());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shift) + "+" + c.key2);
        RecordedNotices recorded;
        provider.combinationChosen(c.shift, c.key2);
        std::vector<std::vector<std::string>> expected;
        if (!c.arguments.empty()) {
            expected.push_back(c.arguments);
        }
        std::vector<std::vector<std::string>> posted;
        for (const auto& notice : recorded.notices) {
            EXPECT_EQ(notice.key, "log.fcitx5HotKeyClash");
            posted.push_back(notice.arguments);
        }
        EXPECT_EQ(posted, expected);
    }
}

// IBus -----------------------------------------------------------------------------------------

const std::vector<std::string> kEngines{"xkb:us::eng", "xkb:de::deu", "xkb:fr::fra"};

class IbusE2eTest : public InputMethodE2eTest {
protected:
    IbusE2eTest() : ibus_(kEngines) {}

    void SetUp() override {
        ASSERT_TRUE(keyboard_.connected());
        ASSERT_TRUE(ibus_.start());
    }

    IbusDaemon ibus_;
};

const std::string kIbusChosen = chosen("IBus engines", "xkb:us::eng, xkb:de::deu, xkb:fr::fra");

TEST_F(IbusE2eTest, NamesThePreloadedEnginesThenCyclesThroughThemAndWraps) {
    auto& app = startApp();
    EXPECT_TRUE(app.waitForLine(kIbusChosen, kLimit));

    // No engine is current at first: the first one comes first.
    EXPECT_EQ(chords(4), (std::vector<std::string>{
                             switched("ibus:xkb:us::eng"), switched("ibus:xkb:de::deu"),
                             switched("ibus:xkb:fr::fra"), switched("ibus:xkb:us::eng")}));
    EXPECT_EQ(ibus_.globalEngine(), "xkb:us::eng");
}

TEST_F(IbusE2eTest, AnEngineIBusCannotFindFailsUntilTheListIsChanged) {
    ASSERT_TRUE(IbusDaemon::setPreloadEngines({"xkb:us::eng", "xkb:zz::none"}));
    startApp();

    EXPECT_EQ(chords(3),
              (std::vector<std::string>{switched("ibus:xkb:us::eng"), kFailed, kFailed}));
    ASSERT_TRUE(IbusDaemon::setPreloadEngines({"xkb:us::eng", "xkb:fr::fra"}));
    EXPECT_TRUE(eventually([this] { return chord() == switched("ibus:xkb:fr::fra"); }, kLimit))
        << "the changed list is used";
}

TEST_F(IbusE2eTest, ASilentDaemonFailsTheSwitchAndARestartedOneIsFoundAgain) {
    auto& app = startApp();

    EXPECT_EQ(chord(), switched("ibus:xkb:us::eng"));
    const auto stopped = stoppedDaemon(
        ibus_, "ibus:", kEngines, [this] { return ibus_.globalEngine(); }, kFailed);
    // Told at once and after several chords failed.
    for (const int count : {1, 3}) {
        expectStalledChordsToldTruly(stopped, count);
    }

    ibus_.stop();
    ASSERT_TRUE(app.waitForLine(kXkbChosen, kLimit));
    ASSERT_TRUE(ibus_.start());
    ASSERT_TRUE(app.waitForLine(kIbusChosen, kLimit));
    EXPECT_EQ(chord(), switched("ibus:xkb:us::eng"));
}

// The engines as IBus names them for people, the current one too once another program chose it.
TEST_F(IbusE2eTest, ListsTheEnginesByTheirLongNames) {
    const auto provider = platform::input_sources::ibus::ibusCandidate().make();
    EXPECT_EQ(identifiersAndNames(*provider),
              (std::vector<std::string>{"ibus:xkb:us::eng / English (US)",
                                        "ibus:xkb:de::deu / German", "ibus:xkb:fr::fra / French"}));
    ASSERT_EQ(std::system("ibus engine xkb:de::deu"), 0);
    EXPECT_TRUE(eventually(
        [&] {
            QCoreApplication::processEvents();
            const auto current = provider->currentKeyboardInputSource();
            return current && current->localizedName == "German";
        },
        kLimit));
}

// A daemon stopped with SIGSTOP takes connections but never answers them: it is not present,
// and the application starts without it.
TEST_F(IbusE2eTest, AStoppedDaemonIsPassedOverAndStartUpGoesOn) {
    const auto candidate = platform::input_sources::ibus::ibusCandidate();
    ASSERT_TRUE(candidate.present());
    ibus_.pause();
    EXPECT_FALSE(candidate.present());
    auto& app = startApp();
    EXPECT_TRUE(app.waitForLine(kXkbChosen, kLimit));
    ibus_.resume();
    EXPECT_TRUE(candidate.present());
}

// Forced to IBus, the application makes its IBus provider whatever the daemon answers: a
// stopped daemon holds neither its start-up nor any other D-Bus connection of the process.
TEST_F(IbusE2eTest, AStoppedDaemonForcedByNameHoldsNoStartUp) {
    ibus_.pause();
    auto& app = startApp({{"KEYTURN_INPUT_SOURCES", "ibus"}});
    EXPECT_TRUE(app.waitForLine(kIbusChosen, kLimit));
    ibus_.resume();
}

// The engine changed by another program reaches the provider through the daemon's signal.
TEST_F(IbusE2eTest, AnEngineChangedByAnotherProgramIsTheCurrentOne) {
    const auto provider = platform::input_sources::ibus::ibusCandidate().make();
    for (const char* engine : {"xkb:de::deu", "xkb:fr::fra"}) {
        ASSERT_EQ(std::system((std::string("ibus engine ") + engine).c_str()), 0);
        EXPECT_TRUE(eventually(
            [&] {
                QCoreApplication::processEvents();
                const auto current = provider->currentKeyboardInputSource();
                return current && current->identifier == std::string("ibus:") + engine;
            },
            kLimit))
            << engine;
    }
}

// XKB groups -----------------------------------------------------------------------------------

// Puts the group back to the first one whenever anyone changes it, as GNOME does on X11.
class GroupPutBack {
public:
    GroupPutBack() {
        client_.watchGroupChanges();
        thread_ = std::thread([this] {
            while (!stop_) {
                if (client_.waitForGroupChange(50ms) && client_.lockedGroup() != 0) {
                    client_.lockGroup(0);
                }
            }
        });
    }
    ~GroupPutBack() {
        stop_ = true;
        thread_.join();
    }

private:
    TestXClient client_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(InputMethodE2eTest, AGroupPutBackByAnotherClientIsAFailedSwitchNeverASwitchedOne) {
    ASSERT_TRUE(keyboard_.connected());
    keyboard_.lockGroup(0);
    auto& app = startApp();
    EXPECT_TRUE(app.waitForLine(kXkbChosen, kLimit));

    {
        GroupPutBack putBack;
        EXPECT_EQ(chords(2), (std::vector<std::string>{kFailed, kFailed}));
    }
    EXPECT_EQ(chord(), switched("xkb:de"));
    EXPECT_EQ(keyboard_.lockedGroup(), 1u);
}

TEST_F(InputMethodE2eTest, NamesTheGroupsAfterTheCompiledKeymapNotTheStaleRulesProperty) {
    // xkbcomp loads a keymap without touching _XKB_RULES_NAMES, which still says us,de,fr.
    ASSERT_EQ(std::system("setxkbmap -layout ru,ua -variant ,homophonic -print | "
                          "xkbcomp -w 0 - \"$DISPLAY\""),
              0);
    platform::input_sources::xkb::XkbGroupsProvider groups;
    // Each group's own name is the layout's description.
    const auto listed = identifiersAndNames(groups);
    EXPECT_EQ(std::system("setxkbmap -layout us,de,fr"), 0) << "the usual keymap back";
    EXPECT_EQ(listed, (std::vector<std::string>{"xkb:ru / Russian",
                                                "xkb:ua(homophonic) / Ukrainian (homophonic)"}));
}

}  // namespace
}  // namespace keyturn::testing
