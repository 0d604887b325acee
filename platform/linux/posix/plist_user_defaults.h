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
// program under other keys survive. While the file is gone or does not parse, the store
// answers with the entries it last read or wrote, and the next save writes all of them with
// its changes, so no setting of this run is lost on disk. A file that does not parse is kept
// aside by that save (defaults.plist.corrupt-<time stamp>, with the notice
// log.settingsKeptAside). A symbolic link in the file's place keeps pointing at the file it
// names, which saves replace.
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
    // The file's dictionary as it is now, a copy of the known one when there is no file or it
    // was kept aside; none, with failure set, when the file keeps changing or could not be
    // kept aside.
    PlistPtr dictionaryToMergeInto(std::optional<std::string>& failure);
    PlistPtr copyOfKnown() const;
    void know(PlistPtr dictionary);

    std::string directory_;
    std::string path_;
    std::function<void()> settle_;
    // The dictionary last read from the file or written to it, its entries, and which version
    // of the file was read last (none: no regular file was there).
    PlistPtr known_;
    std::map<std::string, DefaultsValue> stored_;
    std::optional<FileIdentity> storedIdentity_;
    bool loaded_ = false;
    std::map<std::string, DefaultsValue> pending_;
};

}  // namespace keyturn::platform::posix
