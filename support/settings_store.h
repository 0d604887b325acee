#pragma once

#include <string>

#include "engine/option_types.h"
#include "support/app_language.h"

namespace keyturn {

// The settings key names, fixed at the very start of start-up.
extern std::string settingsKey;
extern std::string shiftSettingsKey;
extern std::string languageSettingsKey;
extern std::string hotkeysEnabledSettingsKey;
extern std::string orderInsensitiveSettingsKey;
extern std::string chordAloneOnlySettingsKey;
extern std::string sourceIndicatorSettingsKey;
extern std::string launchAtLoginSettingsKey;

// Sets the eight key names (a start-up step).
void setSettingsKeyNames();

// The stored interface language; `system` when nothing usable is stored.
AppLanguage loadAppLanguage();
// The stored Shift option; `any` when nothing usable is stored.
ShiftOption loadSelectedShiftOption();
// The stored second key; older values are still understood; `controlAny` otherwise.
Key2Option loadSelectedKey2Option();
// A stored Boolean setting; whenAbsent when the key was never stored.
bool loadHotkeysEnabled(const std::string& key, bool whenAbsent = true);

void saveAppLanguage(AppLanguage language);
void saveSelectedShiftOption(ShiftOption option);
void saveSelectedKey2Option(Key2Option option);
// Writes a Boolean setting and flushes the store.
void saveBoolSetting(bool value, const std::string& key);

}  // namespace keyturn
