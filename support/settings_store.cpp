#include "support/settings_store.h"

#include <utility>

#include "platform/api/backend.h"

namespace keyturn {

// Empty until start-up names them.
std::string settingsKey;
std::string shiftSettingsKey;
std::string languageSettingsKey;
std::string hotkeysEnabledSettingsKey;
std::string orderInsensitiveSettingsKey;
std::string chordAloneOnlySettingsKey;
std::string sourceIndicatorSettingsKey;
std::string launchAtLoginSettingsKey;

namespace {

platform::UserDefaults& defaults() {
    return *platform::backend().userDefaults;
}

// The second key as stored by versions that knew only the three families.
Key2Option olderKey2Option(const std::string& stored) {
    static const std::pair<const char*, Key2Option> olderValues[] = {
        {"Control", Key2Option::controlAny},
        {"Command", Key2Option::commandAny},
        {"Option", Key2Option::optionAny},
    };
    for (const auto& [text, option] : olderValues) {
        if (stored == text) {
            return option;
        }
    }
    return Key2Option::controlAny;
}

void saveString(const std::string& value, const std::string& key) {
    defaults().setObject(value, key);
    defaults().synchronize();
}

}  // namespace

void setSettingsKeyNames() {
    languageSettingsKey = "AppLanguage";
    shiftSettingsKey = "ShiftKeyOption";
    settingsKey = "ShiftToModifierOption";
    hotkeysEnabledSettingsKey = "HotkeysEnabled";
    orderInsensitiveSettingsKey = "ShiftOrderInsensitiveEnabled";
    chordAloneOnlySettingsKey = "ChordAloneOnlyEnabled";
    sourceIndicatorSettingsKey = "SourceIndicatorEnabled";
    launchAtLoginSettingsKey = "LaunchAtLoginEnabled";
}

AppLanguage loadAppLanguage() {
    std::optional<std::string> stored = defaults().stringForKey(languageSettingsKey);
    std::optional<AppLanguage> language = stored ? AppLanguage::init(*stored) : std::nullopt;
    return language.value_or(AppLanguage::system);
}

ShiftOption loadSelectedShiftOption() {
    std::optional<std::string> stored = defaults().stringForKey(shiftSettingsKey);
    std::optional<ShiftOption> option = stored ? ShiftOption::init(*stored) : std::nullopt;
    return option.value_or(ShiftOption::any);
}

Key2Option loadSelectedKey2Option() {
    std::optional<std::string> stored = defaults().stringForKey(settingsKey);
    if (!stored) {
        return Key2Option::controlAny;
    }
    return Key2Option::init(*stored).value_or(olderKey2Option(*stored));
}

bool loadHotkeysEnabled(const std::string& key, bool whenAbsent) {
    if (!defaults().objectForKey(key)) {
        return whenAbsent;
    }
    return defaults().boolForKey(key);
}

void saveAppLanguage(AppLanguage language) {
    saveString(language.rawValue(), languageSettingsKey);
}

void saveSelectedShiftOption(ShiftOption option) {
    saveString(option.rawValue(), shiftSettingsKey);
}

void saveSelectedKey2Option(Key2Option option) {
    saveString(option.rawValue(), settingsKey);
}

void saveBoolSetting(bool value, const std::string& key) {
    defaults().setBool(value, key);
    defaults().synchronize();
}

}  // namespace keyturn
