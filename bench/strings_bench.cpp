// Interface texts and log lines from the real English table, cached and uncached side by
// side, with the file check every lookup makes as the floor.

#include <benchmark/benchmark.h>
#include <string>

#include "platform/fake/fake_platform.h"
#include "platform/linux/posix/posix_file_system.h"
#include "support/app_language.h"
#include "support/log.h"
#include "support/strings_table.h"

namespace keyturn {
namespace {

// The fake platform on the real file system, with the source tree's Resources as the main
// bundle's resources directory, so lookups read Resources/en.lproj/Localizable.strings.
class RealTables {
public:
    RealTables() {
        resetStringsTablesForTesting();
        platform.fileSystem = &files;
        platform.bundles.main.path = KEYTURN_SOURCE_DIR;
        platform.bundles.main.resources = KEYTURN_SOURCE_DIR "/Resources";
        platform.install();
        currentLanguage = AppLanguage::en;
    }
    ~RealTables() { resetStringsTablesForTesting(); }

    platform::posix::PosixFileSystem files;
    platform::fake::FakePlatform platform;
};

std::string trOneKey() {
    return tr("menu.quit");
}

std::string logTrTwoArguments() {
    return logTr("log.requestSwitch", {"EventTap", "order-insensitive"});
}

// Cached: the kept table is reused. Uncached: it is forgotten before every call, so the
// table is located, read and parsed each time.
void lookUp(benchmark::State& state, std::string (*text)(), bool cached) {
    RealTables tables;
    for (auto _ : state) {
        if (!cached) {
            resetStringsTablesForTesting();
        }
        benchmark::DoNotOptimize(text());
    }
}

// The floor of a cached lookup: the one identity check that tells whether the kept table
// still stands for the file.
void identityCheck(benchmark::State& state) {
    platform::posix::PosixFileSystem files;
    const std::string path = KEYTURN_SOURCE_DIR "/Resources/en.lproj/Localizable.strings";
    for (auto _ : state) {
        benchmark::DoNotOptimize(files.identity(path));
    }
}

BENCHMARK(identityCheck);
BENCHMARK_CAPTURE(lookUp, tr_cached, trOneKey, true);
BENCHMARK_CAPTURE(lookUp, tr_uncached, trOneKey, false);
BENCHMARK_CAPTURE(lookUp, logTr_cached, logTrTwoArguments, true);
BENCHMARK_CAPTURE(lookUp, logTr_uncached, logTrTwoArguments, false);

}  // namespace
}  // namespace keyturn

BENCHMARK_MAIN();
