#include "support/log.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "strings_fixture.h"
#include "support/diagnostics_view.h"
#include "support/notice_log.h"

namespace keyturn::testing {
namespace {

class RecordingDiagnosticsView : public DiagnosticsView {
public:
    void appendDiagnosticLine(const std::string& line) override { lines.push_back(line); }
    void appendTypedKeyLine(const std::string& line) override { lines.push_back("typed: " + line); }
    bool isDiagnosticsWindowOpen() const override { return open; }
    bool hasDiagnosticsWindow() const override { return made; }
    void updateDiagnosticsLabels(bool /*latched*/) override { ++labelRefreshes; }
    std::vector<std::string> lines;
    int labelRefreshes = 0;
    bool open = false;
    bool made = true;
};

struct LogLineCase {
    const char* name;
    std::optional<std::string> englishTable;
    std::string key;
    std::vector<std::string> arguments;
    std::string expected;
};

TEST(LogTr, MakesTheLineFromTheEnglishTableOrTheKey) {
    const std::string table = entry("log.appStarted", "Started with %@") +
                              entry("log.percent", "100%% sure") +
                              entry("log.requestSwitch", "Switch from %1$@ because %2$@");
    const LogLineCase cases[] = {
        {"plain text", table, "log.percent", {}, "100%% sure"},
        {"formatted", table, "log.appStarted", {"Shift + Control"}, "Started with Shift + Control"},
        {"doubled percent with arguments", table, "log.percent", {"x"}, "100% sure"},
        {"positional", table, "log.requestSwitch", {"UI", "test"}, "Switch from UI because test"},
        {"missing key", table, "log.appStarted.missing", {}, "log.appStarted.missing"},
        {"missing key with arguments", table, "log.missing", {"a", "b"}, "log.missing"},
        {"no English table", std::nullopt, "log.appStarted", {"x"}, "log.appStarted"},
        {"unreadable English table",
         "\"log.appStarted\" = ",
         "log.appStarted",
         {"x"},
         "log.appStarted"},
    };
    for (const LogLineCase& c : cases) {
        StringsInstallation installation;
        if (c.englishTable) {
            installation.put(TablePlace::mainResources, "en", *c.englishTable);
        }
        installation.put(TablePlace::mainResources, "de", entry(c.key, "deutsch %@"));
        EXPECT_EQ(logTr(c.key, c.arguments), c.expected) << c.name;
    }
}

class LogSinkTest : public ::testing::Test {
protected:
    LogSinkTest() { resetDiagnosticLog(); }
    ~LogSinkTest() override {
        resetDiagnosticLog();
        diagnosticsView = nullptr;
        debugLogging = true;
    }
    StringsInstallation installation;
    platform::fake::FakePlatform& platform = installation.platform;
    RecordingDiagnosticsView view;
};

TEST_F(LogSinkTest, PrintsEachLineOnceAndForwardsInOrderOnlyFromTheMainQueue) {
    diagnosticsView = &view;
    logDebug("first");
    logDebug("second");

    EXPECT_EQ(platform.process.standardOutput, "first\nsecond\n");
    EXPECT_EQ(diagnosticLog, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(platform.mainQueue.pending.size(), 1U) << "one delivery for both";
    EXPECT_TRUE(view.lines.empty());

    platform.mainQueue.drain();
    EXPECT_EQ(view.lines, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(platform.process.standardOutput, "first\nsecond\n");
}

// Before the window is made (or the controller exists) lines are only kept: the window shows
// the kept log when it is made, so handing them over as well would show them twice.
TEST_F(LogSinkTest, LinesWaitForNoWindowThatIsNotMade) {
    logDebug("before the controller");
    diagnosticsView = &view;
    view.made = false;
    logDebug("before the window");
    refreshDiagnosticsLabelsLater(false);

    EXPECT_TRUE(platform.mainQueue.pending.empty());
    EXPECT_EQ(diagnosticLog,
              (std::vector<std::string>{"before the controller", "before the window"}));
    view.made = true;
    logDebug("after");
    platform.mainQueue.drain();
    EXPECT_EQ(view.lines, (std::vector<std::string>{"after"}));
}

// Lines of typed keys are made only while the window is open, kept and forwarded in order with
// the others but never printed, and go from the log when the window closes.
TEST_F(LogSinkTest, TypedKeysAreKeptOnlyWhileTheWindowIsOpen) {
    installation.put(TablePlace::mainResources, "en", entry("log.key", "key %@"));
    logTypedKey("log.key", {"0"});
    diagnosticsView = &view;
    logTypedKey("log.key", {"1"});
    view.open = true;
    logDebug("shown");
    logTypedKey("log.key", {"2"});
    logDebug("still shown");
    logTypedKey("log.key", {"3"});

    EXPECT_EQ(diagnosticLog, (std::vector<std::string>{"shown", "key 2", "still shown", "key 3"}));
    EXPECT_EQ(platform.process.standardOutput, "shown\nstill shown\n");
    platform.mainQueue.drain();
    EXPECT_EQ(view.lines,
              (std::vector<std::string>{"shown", "typed: key 2", "still shown", "typed: key 3"}));

    view.open = false;
    forgetTypedKeyLines();
    logTypedKey("log.key", {"4"});
    logDebug("after");
    EXPECT_EQ(diagnosticLog, (std::vector<std::string>{"shown", "still shown", "after"}));
    EXPECT_EQ(platform.process.standardOutput, "shown\nstill shown\nafter\n");
}

// The lines and labels of one event reach the window together, once, and only after what the
// event queued (its switch).
TEST_F(LogSinkTest, TheWindowIsUpdatedOnceAfterWhatTheSameEventQueued) {
    diagnosticsView = &view;
    logDebug("state");
    refreshDiagnosticsLabelsLater(false);
    logDebug("combination");
    refreshDiagnosticsLabelsLater(false);
    platform.mainQueue.async([this] { view.lines.push_back("(switch)"); });
    platform.mainQueue.drain();
    EXPECT_EQ(view.lines, (std::vector<std::string>{"(switch)", "state", "combination"}));
    EXPECT_EQ(view.labelRefreshes, 1);

    logDebug("next event");
    platform.mainQueue.drain();
    EXPECT_EQ(view.lines.back(), "next event");
}

// At the budget the oldest tenth goes at once, printed lines and typed keys alike, and the
// count of dropped lines grows by as many. Forgetting the typed keys then takes exactly those
// still kept.
TEST_F(LogSinkTest, KeepsTheMostRecentLinesWithinTheBudget) {
    debugLogging = false;
    diagnosticsView = &view;
    view.open = true;
    for (std::size_t i = 0; i < 2 * kDiagnosticLogBudget; ++i) {
        const std::string line = "line " + std::to_string(i);
        i % 2 == 0 ? logDebug(line) : logTypedKey(line, {});
        ASSERT_LE(diagnosticLog.size(), kDiagnosticLogBudget);
        ASSERT_EQ(diagnosticLogDroppedLines + diagnosticLog.size(), i + 1);
        ASSERT_GT(diagnosticLog.size(), std::min(i, kDiagnosticLogBudget - kDiagnosticLogTrim));
        ASSERT_EQ(diagnosticLog.back(), line);
    }
    EXPECT_EQ(diagnosticLogDroppedLines % kDiagnosticLogTrim, 0U);
    EXPECT_EQ(diagnosticLog.front(), "line " + std::to_string(diagnosticLogDroppedLines));

    const std::vector<std::string> before = diagnosticLog;
    forgetTypedKeyLines();
    std::vector<std::string> printedOnly;
    std::copy_if(before.begin(), before.end(), std::back_inserter(printedOnly),
                 [](const std::string& line) { return (line.back() - '0') % 2 == 0; });
    EXPECT_EQ(diagnosticLog, printedOnly);
    EXPECT_EQ(diagnosticLog.size(), before.size() / 2);

    resetDiagnosticLog();
    EXPECT_TRUE(diagnosticLog.empty());
    EXPECT_EQ(diagnosticLogDroppedLines, 0U);
}

TEST_F(LogSinkTest, WithoutDebugLoggingNothingIsPrintedButAllIsKept) {
    debugLogging = false;
    logDebug("quiet");
    platform.mainQueue.drain();
    EXPECT_EQ(platform.process.standardOutput, "");
    EXPECT_EQ(diagnosticLog, std::vector<std::string>{"quiet"});
}

TEST_F(LogSinkTest, LinesForwardedWithoutAWindowAreOnlyKept) {
    logDebug("early");
    platform.mainQueue.drain();
    diagnosticsView = &view;
    platform.mainQueue.drain();
    EXPECT_TRUE(view.lines.empty());
    EXPECT_EQ(diagnosticLog, std::vector<std::string>{"early"});
}

TEST_F(LogSinkTest, PlatformNoticesBecomeLinesInOrderAlsoWhenPostedBeforeTheSink) {
    installation.put(TablePlace::mainResources, "en",
                     entry("log.found", "Found %@") + entry("log.gone", "Gone"));
    platform::postNotice({"log.found", {"three"}});
    EXPECT_TRUE(diagnosticLog.empty());

    NoticeLog noticeLog;
    platform::installNoticeSink(&noticeLog);
    platform::postNotice({"log.gone", {}});
    platform::installNoticeSink(nullptr);
    platform::postNotice({"log.found", {"later"}});

    EXPECT_EQ(diagnosticLog, (std::vector<std::string>{"Found three", "Gone"}));
    platform::installNoticeSink(&noticeLog);
    platform::installNoticeSink(nullptr);
    EXPECT_EQ(diagnosticLog.back(), "Found later");
}

}  // namespace
}  // namespace keyturn::testing
