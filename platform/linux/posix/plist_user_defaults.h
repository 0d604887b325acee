#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/api/file_system.h"
#include "platform/api/user_defaults.h"
#include "platform/linux/posix/plist_nodes.h"

namespace keyturn::platform::posix {

// A short pause in which a program writing a file in place may finish it.
void waitForAnotherWriter();

// The settings database: an XML property list at <config home>/OrvaneKeyturn/defaults.plist.
// Reads follow the file as it is on disk; writes stay pending in memory until synchronize,
// which merges them into the file as it is then, so entries written meanwhile by another
// program under other keys survive. A file that does not parse reads as empty; the next save
// keeps it aside (defaults.plist.corrupt-<time stamp>, with the notice log.settingsKeptAside)
// before it writes a new one. A symbolic
// link in the file's place keeps pointing at the file it names, which saves replace.
class PlistUserDefaults : public UserDefaults {
public:
    // An empty configHome means there is no place for settings: nothing is read and every
    // save fails. settle is called before a file that did not parse is read again.
    explicit PlistUserDefaults(const std::string& configHome,
                               std::function<void()> settle = waitForAnotherWriter);

    std::optional<DefaultsValue> objectForKey(const std::string& key) override;
    void setObject(const std::string& value, const std::string& key) override;
    void setBool(bool value, const std::string& key) override;
    // Writes the pending changes. A failure keeps them pending (and readable) and says so
    // (the notice log.settingsSaveFailed).
    bool synchronize() override;

private:
    void refresh();
    // None on success, else the failure.
    std::optional<std::string> mergeIntoFile();
    // The file's dictionary as it is now, a new one when there is no file or it was kept aside;
    // none, with failure set, when the file keeps changing or could not be kept aside.
    PlistPtr dictionaryToMergeInto(std::optional<std::string>& failure);

    std::string directory_;
    std::string path_;
    std::function<void()> settle_;
    // The file's entries as last read, and which version of the file that was (none: no
    // regular file was there).
    std::map<std::string, DefaultsValue> stored_;
    std::optional<FileIdentity> storedIdentity_;
    bool loaded_ = false;
    std::map<std::string, DefaultsValue> pending_;
};

}  // namespace keyturn::platform::posix
