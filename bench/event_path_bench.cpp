// The cost of the event path with the real English strings table: one accepted modifier change
// (duplicate filter, tracker, state text and its line), and a whole press-mode combination
// (four changes, one switch request run from the main queue). Each is measured three ways:
// with the kept tables; with the tables forgotten before every event, so that the event's
// first lookup locates, reads and parses the table again; and with a file that looks new at
// every lookup, so that every lookup reads and parses it again.

#include <benchmark/benchmark.h>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/engine_start.h"
#include "engine/combination_detector.h"
#include "engine/engine_state.h"
#include "platform/fake/fake_platform.h"
#include "support/diagnostics_view.h"
#include "support/log.h"
#include "support/strings_table.h"

namespace keyturn {
namespace {

enum class Tables { kept, resetPerEvent, rereadPerLookup };

// The in-memory files, each seen as a new version whenever its identity is asked for.
class EverChangingFiles : public platform::FileSystem {
public:
    explicit EverChangingFiles(platform::fake::FakeFileSystem& files) : files_(files) {}
    bool fileExists(const std::string& path) override { return files_.fileExists(path); }
    std::optional<platform::FileIdentity> identity(const std::string& path) override {
        std::optional<platform::FileIdentity> identity = files_.identity(path);
        if (identity) {
            identity->modifiedNanoseconds = ++version_;
        }
        return identity;
    }
    std::optional<std::string> readFile(const std::string& path) override {
        return files_.readFile(path);
    }
    std::string currentDirectoryPath() override { return files_.currentDirectoryPath(); }

private:
    platform::fake::FakeFileSystem& files_;
    std::int64_t version_ = 0;
};

std::string englishTable() {
    std::ifstream file(KEYTURN_SOURCE_DIR "/Resources/en.lproj/Localizable.strings",
                       std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The fake platform with the English table where the lookup finds it, two layouts, and an
// engine at its start values in press mode with either Shift plus either Control.
class EventPath {
public:
    explicit EventPath(Tables tables) : tables_(tables), everChanging_(platform_.files) {
        if (tables == Tables::rereadPerLookup) {
            platform_.fileSystem = &everChanging_;
            platform_.install();
        }
        platform_.process.argument0 = "/app/X.app/Contents/MacOS/X";
        platform_.files.write("/app/X.app/Resources/en.lproj/Localizable.strings", englishTable());
        platform_.inputSources.addLayout("xkb:us");
        platform_.inputSources.addLayout("xkb:de");
        platform_.inputSources.currentHandle = 1;
        testing::startEngineWithDefaults();
        diagnosticsView = nullptr;
    }

    ~EventPath() {
        diagnosticLog.clear();
        resetStringsTablesForTesting();
    }

    // One modifier change 30 ms after the last, so the duplicate filter never drops it.
    void change(std::uint64_t flags, std::int64_t keyCode) {
        platform_.clock.advanceMilliseconds(30);
        forgetTablesPerEvent();
        handleFlagsChanged(flags, keyCode, "EventTap");
    }

    // Runs the queued work (switches, forwards to the window) and empties the sinks, as the
    // main loop and a reader of the output would.
    void settle() {
        platform_.mainQueue.drain();
        platform_.process.standardOutput.clear();
        diagnosticLog.clear();
    }

    platform::fake::FakePlatform& platform() { return platform_; }

    static bool tableFound() { return logTr("log.state", {"x"}) != "log.state"; }

    void forgetTablesPerEvent() {
        if (tables_ == Tables::resetPerEvent) {
            resetStringsTablesForTesting();
        }
    }

private:
    Tables tables_;
    platform::fake::FakePlatform platform_;
    EverChangingFiles everChanging_;
};

void acceptedFlagsChanged(benchmark::State& state, Tables tables) {
    EventPath path(tables);
    if (!EventPath::tableFound()) {
        state.SkipWithError("no English strings table");
    }
    bool shiftDown = false;
    for (auto _ : state) {
        shiftDown = !shiftDown;
        path.change(shiftDown ? platform::kFlagShift : 0, platform::kKeyCodeLeftShift);
        path.settle();
    }
    state.SetItemsProcessed(state.iterations());
}

// The same change reported by both sources, the monitor's copy 1 ms after the tap's and
// dropped by the duplicate filter: beside acceptedFlagsChanged, what the second source costs.
void changeReportedByBothSources(benchmark::State& state) {
    EventPath path(Tables::kept);
    if (!EventPath::tableFound()) {
        state.SkipWithError("no English strings table");
    }
    bool shiftDown = false;
    for (auto _ : state) {
        shiftDown = !shiftDown;
        const std::uint64_t family = shiftDown ? platform::kFlagShift : 0;
        path.change(family | (shiftDown ? platform::kFlagLeftShift : 0),
                    platform::kKeyCodeLeftShift);
        path.platform().clock.advanceMilliseconds(1);
        handleFlagsChanged(family, platform::kKeyCodeLeftShift, "GlobalMonitor");
        path.settle();
    }
    state.SetItemsProcessed(state.iterations());
}

void pressModeCombination(benchmark::State& state, Tables tables) {
    EventPath path(tables);
    if (!EventPath::tableFound()) {
        state.SkipWithError("no English strings table");
    }
    using platform::kFlagShift, platform::kKeyCodeLeftShift, platform::kKeyCodeLeftControl;
    const std::uint64_t bothDown = kFlagShift | platform::kFlagControl;
    for (auto _ : state) {
        path.change(kFlagShift, kKeyCodeLeftShift);
        path.change(bothDown, kKeyCodeLeftControl);
        path.change(kFlagShift, kKeyCodeLeftControl);
        path.change(0, kKeyCodeLeftShift);
        // Past the debounce interval, so every combination's request is accepted; the switch
        // itself is one more lookup-heavy event.
        path.platform().clock.advanceMilliseconds(200);
        path.forgetTablesPerEvent();
        path.settle();
    }
    if (static_cast<benchmark::IterationCount>(path.platform().inputSources.selected.size()) !=
        state.iterations()) {
        state.SkipWithError("a combination did not switch");
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

BENCHMARK_CAPTURE(acceptedFlagsChanged, keptTables, Tables::kept);
BENCHMARK_CAPTURE(acceptedFlagsChanged, tablesResetPerEvent, Tables::resetPerEvent);
BENCHMARK_CAPTURE(acceptedFlagsChanged, tablesRereadPerLookup, Tables::rereadPerLookup);
BENCHMARK(changeReportedByBothSources);
BENCHMARK_CAPTURE(pressModeCombination, keptTables, Tables::kept);
BENCHMARK_CAPTURE(pressModeCombination, tablesResetPerEvent, Tables::resetPerEvent);
BENCHMARK_CAPTURE(pressModeCombination, tablesRereadPerLookup, Tables::rereadPerLookup);

}  // namespace
}  // namespace keyturn

BENCHMARK_MAIN();
