#pragma once

#include <map>
#include <optional>
#include <plist/plist.h>
#include <string>

#include "platform/api/user_defaults.h"

namespace keyturn::platform::posix {

using SettingsEntries = std::map<std::string, DefaultsValue>;

// The entries of a settings dictionary. Strings, Booleans, integers, reals and dates keep their
// value; arrays, dictionaries and data are there as StoredOther.
SettingsEntries settingsEntries(plist_t dictionary);

// The XML text of the dictionary with the changes written over its entries (the dictionary
// keeps them). None when that text would be over the size limit of a file we read, so that a
// save never writes a file the next start refuses.
std::optional<std::string> settingsWithChanges(plist_t dictionary, const SettingsEntries& changes);

}  // namespace keyturn::platform::posix
