// Interface texts and log lines from the real English table: kept and found again through
// the file's identity, kept on the strength of the change notices (as the application runs),
// and read afresh, with one identity check as a yardstick.

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <string>

#include "platform/fake/fake_platform.h"
#include "platform/linux/loop/watched_file_system.h"
#include "platform/linux/posix/posix_file_system.h"
#include "support/app_language.h"
#include "support/log.h"
#include "support/strings_table.h"

namespace keyturn {
namespace {

// The fake platform on the real file system, with the source tree's Resources as the main
// bundle's resources directory, so lookups read Resources/en.lproj/Localizable.strings.
template <class Files>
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

    Files files;
    platform::fake::FakePlatform platform;
};

// The change notices are read on Qt's event loop.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "strings_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

std::string trOneKey() {
    return tr("menu.quit");
}

std::string logTrTwoArguments() {
    return logTr("log.requestSwitch", {"EventTap", "order-insensitive"});
}

// Cached: the kept table is reused. Uncached: it is forgotten before every call, so the
// table is located, read and parsed each time.
void lookUp(benchmark::State& state, std::string (*text)(), bool cached) {
    RealTables<platform::posix::PosixFileSystem> tables;
    for (auto _ : state) {
        if (!cached) {
            resetStringsTablesForTesting();
        }
        benchmark::DoNotOptimize(text());
    }
}

// Kept while no change notice came: no file-system call at all.
void lookUpWatched(benchmark::State& state, std::string (*text)()) {
    ensureApplication();
    RealTables<platform::loop::WatchedFileSystem> tables;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text());
    }
}

// One identity check, what every lookup paid to know whether the kept table still stood
// for the file.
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
BENCHMARK_CAPTURE(lookUpWatched, tr_watched, trOneKey);
BENCHMARK_CAPTURE(lookUp, logTr_cached, logTrTwoArguments, true);
BENCHMARK_CAPTURE(lookUp, logTr_uncached, logTrTwoArguments, false);
BENCHMARK_CAPTURE(lookUpWatched, logTr_watched, logTrTwoArguments);

}  // namespace
}  // namespace keyturn

BENCHMARK_MAIN();
