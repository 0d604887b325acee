// The arguments of the detector's lines and of the requests it makes, and where key-down
// lines go. The interface is German, so the combination's name comes from the German table
// while everything else is English.

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_fixture.h"
#include "engine/combination_detector.h"

namespace keyturn::testing {
namespace {

struct Event {
    std::int64_t keyCode;
    std::uint64_t flags;
};

struct LinesCase {
    const char* name;
    bool pressMode;
    const char* source;
    std::vector<Event> events;
    std::vector<std::string> lines;  // state lines left out
};

const LinesCase kLinesCases[] = {
    {"release mode enters and fires",
     false,
     "EventTap",
     {{kLeftShift, SH}, {kLeftControl, SH | CT}, {kLeftControl, SH}},
     {"log.comboEntered Umschalt + Strg|EventTap",
      "log.key2TappedReleased Umschalt + Strg|EventTap",
      "log.requestSwitch EventTap|Umschalt + Strg", "log.inputSourceSwitched B"}},
    {"release mode cancels",
     false,
     "GlobalMonitor",
     {{kLeftShift, SH}, {kLeftControl, SH | CT}, {kRightOption, SH | CT | OP}},
     {"log.comboEntered Umschalt + Strg|GlobalMonitor",
      "log.comboCancelledExtraModifier Umschalt + Strg|GlobalMonitor"}},
    {"press mode detects and ends",
     true,
     "GlobalMonitor",
     {{kLeftShift, SH}, {kLeftControl, SH | CT}, {kLeftControl, SH}},
     {"log.comboDetectedOrderInsensitive Umschalt + Strg|GlobalMonitor",
      "log.requestSwitch GlobalMonitor|reason.orderInsensitive Umschalt + Strg",
      "log.inputSourceSwitched B", "log.comboEndedOrderInsensitive Umschalt + Strg|GlobalMonitor"}},
};

void PrintTo(const LinesCase& linesCase, std::ostream* out) {
    *out << linesCase.name;
}

class DetectorLinesTest : public EngineTest, public ::testing::WithParamInterface<LinesCase> {
protected:
    DetectorLinesTest() {
        installArgumentTable();
        installTable("de", {{"shift.any", "Umschalt"}, {"key2.control.any", "Strg"}});
        currentLanguage = AppLanguage::de;
        platform.inputSources.addLayout("A");
        platform.inputSources.addLayout("B");
        platform.inputSources.currentHandle = 1;
    }

    std::vector<std::string> linesWithoutState() {
        std::vector<std::string> lines;
        for (std::string& line : takeLines()) {
            if (!line.starts_with("log.state ")) {
                lines.push_back(std::move(line));
            }
        }
        return lines;
    }
};

TEST_P(DetectorLinesTest, NameTheCombinationAndTheSourceInOrder) {
    orderInsensitiveEnabled = GetParam().pressMode;
    std::vector<std::string> lines;
    for (const Event& event : GetParam().events) {
        platform.clock.advanceMilliseconds(100);
        handleFlagsChanged(event.flags, event.keyCode, GetParam().source);
        for (std::string& line : linesWithoutState()) {
            lines.push_back(std::move(line));
        }
    }
    EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectorLinesTest, ::testing::ValuesIn(kLinesCases));

TEST_F(DetectorLinesTest, HotkeysOffWhileLatchedNamesTheCombination) {
    handleFlagsChanged(SH, kLeftShift, "EventTap");
    handleFlagsChanged(SH | CT, kLeftControl, "EventTap");
    linesWithoutState();
    hotkeysEnabled = false;
    handleFlagsChanged(SH, kLeftControl, "GlobalMonitor");
    EXPECT_EQ(linesWithoutState(),
              std::vector<std::string>{"log.hotkeysDisabledIgnore Umschalt + Strg|GlobalMonitor"});
}

// A key-down line records what is typed: it is made only while the Diagnostics window is
// open, then kept and shown there, and never printed; the state line of a modifier change is
// printed and kept either way.
TEST_F(DetectorLinesTest, KeyDownLinesOnlyWhileDiagnosticsIsOpenAndNeverPrinted) {
    const std::string keyDownLine = "log.keyDown 0|9223372036854906880|EventTap";
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open);
        view.open = open;
        linesWithoutState();  // what the last round left for the window
        view.appended.clear();
        platform.process.standardOutput.clear();
        const auto expected =
            open ? std::vector<std::string>{keyDownLine} : std::vector<std::string>{};

        handleKeyDown(kLetterA, 0x8000000000000000 | SH, "EventTap");
        EXPECT_EQ(linesWithoutState(), expected);
        EXPECT_EQ(view.appended, expected);
        EXPECT_EQ(platform.process.standardOutput, "");

        platform.clock.advanceMilliseconds(50);
        handleFlagsChanged(open ? SH : 0, kLeftShift, "EventTap");
        platform.mainQueue.drain();
        EXPECT_TRUE(platform.process.standardOutput.starts_with("log.state Shift="));
        EXPECT_EQ(platform.process.standardOutput.find("log.keyDown"), std::string::npos);
    }
}

}  // namespace
}  // namespace keyturn::testing
