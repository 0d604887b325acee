// When a key event's lines are made: after the switch it asks for has been requested, in the
// same turn of the loop and in the order they were logged. Each turn is a few events handled
// one after another, then the main queue run, as the event loop does.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/engine_fixture.h"
#include "engine/combination_detector.h"

namespace keyturn::testing {
namespace {

// Notes how much had been written when the selection was asked for, and logs a line of its own
// while selecting, as a provider may.
class RecordingInputSources : public platform::fake::FakeInputSourceService {
public:
    struct Written {
        std::size_t printed;
        std::size_t kept;
        std::size_t shown;
    };

    explicit RecordingInputSources(const CountingDiagnosticsView& view,
                                   const platform::fake::FakeProcess& process)
        : view_(view), process_(process) {}

    int selectInputSource(const platform::InputSource& source) override {
        written =
            Written{process_.standardOutput.size(), diagnosticLog.size(), view_.appended.size()};
        logDebug("selecting");
        return FakeInputSourceService::selectInputSource(source);
    }

    std::optional<Written> written;

private:
    const CountingDiagnosticsView& view_;
    const platform::fake::FakeProcess& process_;
};

struct Event {
    std::int64_t keyCode;
    std::uint64_t flags;
};

struct Turn {
    int atMs;
    std::vector<Event> events;
    std::vector<std::string> keys;  // of the lines the turn writes, in order
};

struct Case {
    const char* name;
    bool pressMode;
    std::vector<Turn> turns;
};

const Event shiftDown{kLeftShift, SH};
const Event controlDown{kLeftControl, SH | CT};
const Event controlUp{kLeftControl, SH};

const std::string state = "log.state";
const std::string request = "log.requestSwitch";
const std::string switched = "log.inputSourceSwitched";

const Case kCases[] = {
    {"press mode",
     true,
     {{0, {shiftDown}, {state}},
      {50,
       {controlDown},
       {state, "log.comboDetectedOrderInsensitive", request, "selecting", switched}}}},
    {"release mode",
     false,
     {{0, {shiftDown}, {state}},
      {50, {controlDown}, {state, "log.comboEntered"}},
      {100, {controlUp}, {state, "log.key2TappedReleased", request, "selecting", switched}}}},
    {"press mode, a second chord inside the debounce interval",
     true,
     {{0,
       {shiftDown, controlDown},
       {state, state, "log.comboDetectedOrderInsensitive", request, "selecting", switched}},
      {100,
       {controlUp, controlDown},
       {state, "log.comboEndedOrderInsensitive", state, "log.comboDetectedOrderInsensitive",
        "log.ignoreDuplicateSwitch"}}}},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

std::string keyOf(const std::string& line) {
    return line.substr(0, line.find(' '));
}

class LinesAfterSwitchTest : public EngineTest, public ::testing::WithParamInterface<Case> {
protected:
    LinesAfterSwitchTest() : sources(view, platform.process) {
        installArgumentTable();
        sources.addLayout("A");
        sources.addLayout("B");
        sources.currentHandle = 1;
        platform::Backend backend = platform::backend();
        backend.inputSources = &sources;
        platform::installBackend(backend);
    }

    RecordingInputSources sources;
};

TEST_P(LinesAfterSwitchTest, LinesOfATurnComeAfterItsSwitchInTheirOrder) {
    orderInsensitiveEnabled = GetParam().pressMode;
    int lastMs = 0;
    for (const Turn& turn : GetParam().turns) {
        SCOPED_TRACE(turn.atMs);
        platform.clock.advanceMilliseconds(turn.atMs - lastMs);
        lastMs = turn.atMs;
        const RecordingInputSources::Written before{platform.process.standardOutput.size(),
                                                    diagnosticLog.size(), view.appended.size()};
        sources.written.reset();
        for (const Event& event : turn.events) {
            handleFlagsChanged(event.flags, event.keyCode, "EventTap");
        }
        std::vector<std::string> keys;
        for (const std::string& line : takeLines()) {
            keys.push_back(keyOf(line));
        }
        EXPECT_EQ(keys, turn.keys);
        if (sources.written) {
            EXPECT_EQ(sources.written->printed, before.printed);
            EXPECT_EQ(sources.written->kept, before.kept);
            EXPECT_EQ(sources.written->shown, before.shown);
        }
        EXPECT_EQ(sources.written.has_value(),
                  std::find(keys.begin(), keys.end(), request) != keys.end());
    }
    // Standard output and the window got every line once, in the same order.
    EXPECT_EQ(view.appended, diagnosticLog);
    std::string printed;
    for (const std::string& line : diagnosticLog) {
        printed += line + "\n";
    }
    EXPECT_EQ(platform.process.standardOutput, printed);
}

INSTANTIATE_TEST_SUITE_P(Cases, LinesAfterSwitchTest, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace keyturn::testing
