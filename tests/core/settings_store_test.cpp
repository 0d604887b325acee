#include "support/settings_store.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace keyturn {
namespace {

using platform::DefaultsValue;
using platform::StoredDate;

std::string describe(const std::optional<DefaultsValue>& stored) {
    if (!stored) {
        return "(missing)";
    }
    return std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return "\"" + value + "\"";
            } else if constexpr (std::is_same_v<T, StoredDate>) {
                return "date " + std::to_string(value.secondsSinceEpoch);
            } else if constexpr (std::is_same_v<T, platform::StoredOther>) {
                return "(array, dictionary or data)";
            } else {
                return std::to_string(value);
            }
        },
        *stored);
}

class SettingsStoreTest : public ::testing::Test {
protected:
    SettingsStoreTest() { setSettingsKeyNames(); }

    // Stores each form under key in turn and compares what load gives; loading must write
    // nothing back.
    template <typename Value, typename Load>
    void expectLoads(const std::string& key, Load load,
                     const std::vector<std::pair<std::optional<DefaultsValue>, Value>>& cases) {
        for (const auto& [stored, expected] : cases) {
            platform.userDefaults.values.erase(key);
            if (stored) {
                platform.userDefaults.values[key] = *stored;
            }
            EXPECT_EQ(load(), expected) << key << " = " << describe(stored);
        }
        EXPECT_EQ(platform.userDefaults.writes, 0);
        EXPECT_EQ(platform.userDefaults.synchronizations, 0);
    }

    platform::fake::FakePlatform platform;
};

// Persisted names: a renamed key would lose every user's stored settings.
TEST_F(SettingsStoreTest, KeyNamesAreTheStoredOnes) {
    const std::pair<const std::string*, const char*> names[] = {
        {&languageSettingsKey, "AppLanguage"},
        {&shiftSettingsKey, "ShiftKeyOption"},
        {&settingsKey, "ShiftToModifierOption"},
        {&hotkeysEnabledSettingsKey, "HotkeysEnabled"},
        {&orderInsensitiveSettingsKey, "ShiftOrderInsensitiveEnabled"},
        {&chordAloneOnlySettingsKey, "ChordAloneOnlyEnabled"},
        {&sourceIndicatorSettingsKey, "SourceIndicatorEnabled"},
        {&launchAtLoginSettingsKey, "LaunchAtLoginEnabled"},
    };
    for (const auto& [variable, text] : names) {
        EXPECT_EQ(*variable, text);
    }
}

TEST_F(SettingsStoreTest, LanguageLoaderAcceptsOnlyAnExactRawValue) {
    expectLoads<AppLanguage>(languageSettingsKey, loadAppLanguage,
                             {
                                 {std::nullopt, AppLanguage::system},
                                 {std::string("zh-Hans"), AppLanguage::zhHans},
                                 {std::string("fr"), AppLanguage::fr},
                                 {std::string("zh-hans"), AppLanguage::system},
                                 {std::string("EN"), AppLanguage::system},
                                 {std::string(""), AppLanguage::system},
                                 {std::int64_t{3}, AppLanguage::system},
                                 {true, AppLanguage::system},
                                 {StoredDate{1.0e9}, AppLanguage::system},
                             });
}

TEST_F(SettingsStoreTest, ShiftLoaderAcceptsOnlyAnExactRawValue) {
    expectLoads<ShiftOption>(shiftSettingsKey, loadSelectedShiftOption,
                             {
                                 {std::nullopt, ShiftOption::any},
                                 {std::string("AnyShift"), ShiftOption::any},
                                 {std::string("LeftShift"), ShiftOption::left},
                                 {std::string("RightShift"), ShiftOption::right},
                                 {std::string("rightshift"), ShiftOption::any},
                                 {std::string("Right"), ShiftOption::any},
                                 {std::string(""), ShiftOption::any},
                                 {std::int64_t{1}, ShiftOption::any},
                                 {false, ShiftOption::any},
                             });
}

TEST_F(SettingsStoreTest, SecondKeyLoaderUnderstandsOlderValues) {
    expectLoads<Key2Option>(settingsKey, loadSelectedKey2Option,
                            {
                                {std::nullopt, Key2Option::controlAny},
                                {std::string("OptionLeft"), Key2Option::optionLeft},
                                {std::string("CommandRight"), Key2Option::commandRight},
                                {std::string("Control"), Key2Option::controlAny},
                                {std::string("Command"), Key2Option::commandAny},
                                {std::string("Option"), Key2Option::optionAny},
                                {std::string("command"), Key2Option::controlAny},
                                {std::string("optionleft"), Key2Option::controlAny},
                                {std::string(""), Key2Option::controlAny},
                                {std::int64_t{4}, Key2Option::controlAny},
                                {true, Key2Option::controlAny},
                                {StoredDate{0}, Key2Option::controlAny},
                            });
}

TEST_F(SettingsStoreTest, AnOlderSecondKeyValueStaysStoredAfterLoading) {
    platform.userDefaults.values[settingsKey] = std::string("Command");
    loadSelectedKey2Option();
    EXPECT_EQ(platform.userDefaults.values.at(settingsKey), DefaultsValue(std::string("Command")));
    EXPECT_EQ(platform.userDefaults.writes, 0);
}

TEST_F(SettingsStoreTest, BooleanLoaderGivesTrueOnlyForAMissingOrTrueEntry) {
    for (const std::string* key :
         {&hotkeysEnabledSettingsKey, &orderInsensitiveSettingsKey, &launchAtLoginSettingsKey}) {
        expectLoads<bool>(*key, [key] { return loadHotkeysEnabled(*key); },
                          {
                              {std::nullopt, true},
                              {true, true},
                              {false, false},
                              {std::string("YES"), true},
                              {std::string("true"), true},
                              {std::string("no"), false},
                              {std::string("abc"), false},
                              {std::string(""), false},
                              {std::int64_t{0}, false},
                              {std::int64_t{2}, true},
                              {StoredDate{1.0e9}, false},
                              {platform::StoredOther{}, false},
                          });
    }
}

// A setting that starts off reads false when never stored, and like the others otherwise.
TEST_F(SettingsStoreTest, BooleanLoaderGivesTheAbsentValueForAMissingEntryOnly) {
    const std::string& key = chordAloneOnlySettingsKey;
    expectLoads<bool>(key, [&key] { return loadHotkeysEnabled(key, false); },
                      {
                          {std::nullopt, false},
                          {true, true},
                          {false, false},
                          {std::string("YES"), true},
                          {std::string("no"), false},
                      });
}

// Booleans are stored as Booleans, so every reader of the store sees the same kind.
TEST_F(SettingsStoreTest, EveryValueSavedIsLoadedBackAndFlushed) {
    int flushes = 0;
    auto expectFlushed = [&] { EXPECT_EQ(platform.userDefaults.synchronizations, ++flushes); };
    for (AppLanguage language : AppLanguage::allCases()) {
        saveAppLanguage(language);
        expectFlushed();
        EXPECT_EQ(loadAppLanguage(), language);
    }
    for (ShiftOption option : ShiftOption::allCases()) {
        saveSelectedShiftOption(option);
        expectFlushed();
        EXPECT_EQ(loadSelectedShiftOption(), option);
    }
    for (Key2Option option : Key2Option::allCases()) {
        saveSelectedKey2Option(option);
        expectFlushed();
        EXPECT_EQ(loadSelectedKey2Option(), option);
    }
    for (const std::string* key :
         {&orderInsensitiveSettingsKey, &chordAloneOnlySettingsKey, &sourceIndicatorSettingsKey}) {
        for (bool value : {false, true}) {
            saveBoolSetting(value, *key);
            expectFlushed();
            EXPECT_EQ(platform.userDefaults.values.at(*key), DefaultsValue(value));
            EXPECT_EQ(loadHotkeysEnabled(*key, !value), value);
        }
    }
}

}  // namespace
}  // namespace keyturn
