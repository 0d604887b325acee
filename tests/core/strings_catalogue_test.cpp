// Every shipped strings table holds exactly the keys the application looks up, each text
// consuming exactly the arguments its callers pass.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/strings_file_parser.h"

namespace keyturn {
namespace {

struct CatalogueEntry {
    const char* key;
    int arguments;
};

constexpr CatalogueEntry kCatalogue[] = {
    {"shift.any", 0},
    {"shift.left", 0},
    {"shift.right", 0},
    {"key2.control.any", 0},
    {"key2.control.left", 0},
    {"key2.control.right", 0},
    {"key2.command.any", 0},
    {"key2.command.left", 0},
    {"key2.command.right", 0},
    {"key2.option.any", 0},
    {"key2.option.left", 0},
    {"key2.option.right", 0},
    {"status.tooltip", 1},
    {"status.tooltipCurrentSource", 1},
    {"menu.about", 0},
    {"menu.preferences", 0},
    {"menu.quit", 0},
    {"menu.diagnostics", 0},
    {"preferences.title", 0},
    {"preferences.language", 0},
    {"preferences.key1", 0},
    {"preferences.key2", 0},
    {"preferences.enableHotkeys", 0},
    {"preferences.orderInsensitive", 0},
    {"preferences.chordAloneOnly", 0},
    {"preferences.sourceIndicator", 0},
    {"preferences.launchAtLogin", 0},
    {"preferences.inputMonitoringHint", 0},
    {"common.close", 0},
    {"tooltip.launchAtLoginEnabled", 0},
    {"tooltip.launchAtLoginRequiresApp", 0},
    {"language.system", 0},
    {"language.zhHans", 0},
    {"language.en", 0},
    {"language.ja", 0},
    {"language.ko", 0},
    {"language.de", 0},
    {"language.fr", 0},
    {"diagnostics.title", 0},
    {"diagnostics.instructions", 0},
    {"diagnostics.inputMonitoringHint", 0},
    {"diagnostics.currentShortcut", 1},
    {"diagnostics.leftShift", 1},
    {"diagnostics.rightShift", 1},
    {"diagnostics.leftControl", 1},
    {"diagnostics.rightControl", 1},
    {"diagnostics.leftCommand", 1},
    {"diagnostics.rightCommand", 1},
    {"diagnostics.leftOption", 1},
    {"diagnostics.rightOption", 1},
    {"diagnostics.comboStatus", 1},
    {"diagnostics.testButton", 0},
    {"diagnostics.logTitle", 0},
    {"state.pressed", 0},
    {"state.notPressed", 0},
    {"combo.active", 0},
    {"combo.inactive", 0},
    {"about.title", 0},
    {"about.version", 1},
    {"about.author", 1},
    {"error.runLoopSource", 0},
    {"log.keyDown", 3},
    {"log.keyUp", 2},
    {"log.state", 1},
    {"log.hotkeysDisabledIgnore", 2},
    {"log.comboEntered", 2},
    {"log.key2TappedReleased", 2},
    {"log.comboCancelledExtraModifier", 2},
    {"log.comboCancelledOtherKey", 2},
    {"log.comboCancelledMouseButton", 2},
    {"log.comboDetectedOrderInsensitive", 2},
    {"log.comboEndedOrderInsensitive", 2},
    {"log.requestSwitch", 2},
    {"log.ignoreDuplicateSwitch", 2},
    {"log.inputSourcesUnavailable", 0},
    {"log.noTextInputSources", 0},
    {"log.inputSourceSwitched", 1},
    {"log.inputSourceSwitchFailed", 1},
    {"log.inputSourceSelectedLate", 1},
    {"log.inputSourcesChosen", 2},
    {"log.inputSourcesUnknownChoice", 2},
    {"log.fcitx5HotKeyClash", 2},
    {"log.inputMonitoringHint", 0},
    {"log.globalMonitorStarted", 0},
    {"log.globalMonitorFailed", 0},
    {"log.globalMonitorWaitingForKeyboard", 1},
    {"log.globalMonitorPaused", 0},
    {"log.globalMonitorResumed", 0},
    {"log.keysReadFromKeyboards", 0},
    {"log.keysReadThroughHelper", 1},
    {"log.keysReadFromXServer", 0},
    {"log.keysReadNowhere", 0},
    {"log.keyHelperEnded", 1},
    {"log.eventTapStarted", 0},
    {"log.eventTapCreateFailed", 0},
    {"log.eventTapReenabled", 0},
    {"log.statusItemWaitingForTray", 0},
    {"log.launchAtLoginDefaultRequiresApp", 0},
    {"log.launchAtLoginRequiresApp", 0},
    {"log.launchAtLoginEnabled", 0},
    {"log.launchAtLoginDisabled", 0},
    {"log.launchAtLoginFailed", 1},
    {"log.settingsKeptAside", 2},
    {"log.settingsSaveFailed", 1},
    {"log.appStarted", 1},
    {"log.diagnosticsStarted", 1},
    {"log.manualTest", 0},
    {"log.desktopLayoutServiceFailed", 2},
    {"log.waylandHint", 0},
    {"log.gnomeExtensionInstalled", 1},
    {"log.gnomeExtensionInstallFailed", 1},
    {"log.gnomeExtensionInactive", 1},
    {"log.earlierLinesDropped", 1},
    {"log.standardOutputLinesDropped", 1},
    {"log.quitOnSignal", 1},
    {"log.displayConnectionLost", 1},
    {"reason.orderInsensitive", 1},
    {"reason.diagnosticsButton", 0},
};
static_assert(std::size(kCatalogue) == 118);

const std::set<std::string> kLanguageCodes = {"en", "zh-Hans", "ja", "ko", "de", "fr"};

// Written to standard error as it stands, so it carries its own line feed; every other text
// is one line (a log line or a label).
constexpr std::string_view kLineFeedTerminatedKey = "error.runLoopSource";

// Families whose texts are the items of one pop-up and must tell the items apart.
constexpr std::string_view kPopupFamilies[] = {"language.", "shift.", "key2."};

const std::filesystem::path kResources = std::filesystem::path(KEYTURN_SOURCE_DIR) / "Resources";

// How many string arguments a text consumes, or none when it holds anything the formatter does
// not take as a string conversion. Accepted: %% and either %@ only or %n$@ only, the positions
// then covering 1..n once each.
std::optional<int> argumentCount(std::string_view text) {
    int sequential = 0;
    std::vector<int> positions;
    for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at)) {
        std::string_view rest = text.substr(at + 1);
        if (rest.starts_with('%') || rest.starts_with('@')) {
            sequential += rest.front() == '@';
            at += 2;
            continue;
        }
        int position = 0;
        auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), position);
        std::string_view after(end, static_cast<std::size_t>(rest.data() + rest.size() - end));
        if (error != std::errc() || !after.starts_with("$@")) {
            return std::nullopt;
        }
        positions.push_back(position);
        at = static_cast<std::size_t>(after.data() - text.data()) + 2;
    }
    if (positions.empty()) {
        return sequential;
    }
    std::sort(positions.begin(), positions.end());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (positions[i] != static_cast<int>(i) + 1) {
            return std::nullopt;
        }
    }
    return sequential == 0 ? std::optional<int>(static_cast<int>(positions.size())) : std::nullopt;
}

TEST(StringsCatalogueTest, ArgumentCountAcceptsOnlyStringConversions) {
    const struct {
        std::string_view text;
        std::optional<int> count;
    } cases[] = {
        {"plain text", 0},
        {"100%% sure", 0},
        {"%%@ is literal", 0},
        {"%@ and %@", 2},
        {"%2$@ before %1$@", 2},
        {"%1$@ twice %1$@", std::nullopt},
        {"%1$@ gap %3$@", std::nullopt},
        {"%0$@", std::nullopt},
        {"%@ mixed %2$@", std::nullopt},
        {"%d", std::nullopt},
        {"%s", std::nullopt},
        {"%1$s", std::nullopt},
        {"ends with %", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(argumentCount(c.text), c.count) << c.text;
    }
}

TEST(StringsCatalogueTest, ResourcesHoldOneTablePerInterfaceLanguage) {
    std::set<std::string> codes;
    for (const auto& entry : std::filesystem::directory_iterator(kResources)) {
        if (entry.is_directory() && entry.path().extension() == ".lproj") {
            codes.insert(entry.path().stem().string());
        }
    }
    EXPECT_EQ(codes, kLanguageCodes);
}

std::optional<std::map<std::string, std::string>> readTable(const std::string& code) {
    std::ifstream file(kResources / (code + ".lproj") / "Localizable.strings", std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return parseStringsFile(bytes.str());
}

class StringsTableTest : public testing::TestWithParam<std::string> {};

TEST_P(StringsTableTest, HoldsExactlyTheCatalogueWithItsArguments) {
    std::optional<std::map<std::string, std::string>> table = readTable(GetParam());
    ASSERT_TRUE(table) << "missing or unreadable table";

    std::set<std::string> catalogueKeys;
    for (const CatalogueEntry& entry : kCatalogue) {
        catalogueKeys.insert(entry.key);
        auto found = table->find(entry.key);
        if (found == table->end()) {
            ADD_FAILURE() << "missing " << entry.key;
            continue;
        }
        const std::string& text = found->second;
        EXPECT_FALSE(text.empty()) << entry.key;
        EXPECT_EQ(argumentCount(text), entry.arguments) << entry.key << " = " << text;
        bool terminated = entry.key == kLineFeedTerminatedKey;
        EXPECT_EQ(text.find('\n'), terminated ? text.size() - 1 : std::string::npos)
            << entry.key << (terminated ? " must end in its only line feed" : " holds a line feed");
    }
    for (const auto& [key, text] : *table) {
        EXPECT_TRUE(catalogueKeys.contains(key)) << "not in the catalogue: " << key;
    }
    for (std::string_view family : kPopupFamilies) {
        std::map<std::string, std::string> keyOfTitle;
        for (const auto& [key, text] : *table) {
            if (!key.starts_with(family)) {
                continue;
            }
            auto [first, unique] = keyOfTitle.emplace(text, key);
            EXPECT_TRUE(unique) << key << " and " << first->second << " share the title " << text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedLanguages, StringsTableTest, testing::ValuesIn(kLanguageCodes),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace keyturn
