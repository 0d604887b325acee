// What the limits checked before libplist reads a property list cost beside the reading itself:
// the check alone and the whole reading (check, parse and free), on a settings file of the
// usual size and on a 1 MiB dictionary of strings, in XML and in binary form.

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/linux/posix/plist_limits.h"
#include "platform/linux/posix/plist_nodes.h"

namespace keyturn::platform::posix {
namespace {

const std::string kSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "\t<key>AppLanguage</key>\n\t<string>de</string>\n"
    "\t<key>ShiftKeyOption</key>\n\t<string>LeftShift</string>\n"
    "\t<key>ShiftToModifierOption</key>\n\t<string>ControlAny</string>\n"
    "\t<key>HotkeysEnabled</key>\n\t<true/>\n"
    "\t<key>ShiftOrderInsensitiveEnabled</key>\n\t<true/>\n"
    "\t<key>LaunchAtLoginEnabled</key>\n\t<false/>\n</dict>\n</plist>\n";

// A dictionary of strings just under 1 MiB, the largest file that is read at all.
std::string largeXml() {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (int i = 0; xml.size() < 1000 * 1000; ++i) {
        xml += "\t<key>log.entry" + std::to_string(i) +
               "</key>\n\t<string>Some text of an entry, " + std::to_string(i) +
               " &amp; more</string>\n";
    }
    return xml + "</dict>\n</plist>\n";
}

std::string binaryOf(const std::string& xml) {
    PlistPtr root = parseDictionaryRoot(xml);
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root.get(), &bytes, &length);
    std::string binary(bytes, length);
    std::free(bytes);
    return binary;
}

const std::string& input(std::int64_t which) {
    static const std::string large = largeXml();
    static const std::string binary = binaryOf(large);
    static const std::string* inputs[] = {&kSettings, &large, &binary};
    return *inputs[which];
}

void setLabel(benchmark::State& state) {
    static const char* names[] = {"settings file", "1 MB XML", "1 MB XML as binary"};
    state.SetLabel(names[state.range(0)]);
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(input(state.range(0)).size()));
}

void BM_LimitsCheck(benchmark::State& state) {
    const std::string& bytes = input(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(plistWithinLimits(bytes));
    }
    setLabel(state);
}
BENCHMARK(BM_LimitsCheck)->DenseRange(0, 2);

void BM_CheckedParse(benchmark::State& state) {
    const std::string& bytes = input(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseDictionaryRoot(bytes));
    }
    setLabel(state);
}
BENCHMARK(BM_CheckedParse)->DenseRange(0, 2);

}  // namespace
}  // namespace keyturn::platform::posix

BENCHMARK_MAIN();
