// Property lists as the strings tables and the settings file read them, on any bytes: only
// bytes within the limits reach libplist, and a settings file that reads is written back, with
// our changes, as one that reads again with them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/linux/posix/plist_nodes.h"
#include "platform/linux/posix/plist_property_lists.h"
#include "platform/linux/posix/settings_file_format.h"

namespace {

using namespace keyturn::platform;
using namespace keyturn::platform::posix;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void saveAndReadBack(const std::string& bytes) {
    PlistPtr dictionary = parseDictionaryRoot(bytes);
    if (!dictionary) {
        return;
    }
    settingsEntries(dictionary.get());
    const SettingsEntries changes = {{"AppLanguage", std::string("fr & <de>")},
                                     {"HotkeysEnabled", false}};
    const std::optional<std::string> written = settingsWithChanges(dictionary.get(), changes);
    if (!written) {
        return;
    }
    PlistPtr reread = parseDictionaryRoot(*written);
    check(reread != nullptr);
    const SettingsEntries entries = settingsEntries(reread.get());
    for (const auto& [key, value] : changes) {
        auto found = entries.find(key);
        check(found != entries.end() && found->second == value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    PlistPropertyLists().decodeStringDictionary(bytes);
    saveAndReadBack(bytes);
    return 0;
}
