#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/api/file_system.h"
#include "platform/api/user_defaults.h"

namespace keyturn::platform::posix {

// The settings database: an XML property list at <config home>/OrvaneKeyturn/defaults.plist.
// Reads follow the file as it is on disk; writes stay pending in memory until synchronize,
// which merges them into the file as it is then, so entries written meanwhile by another
// program under other keys survive.
class PlistUserDefaults : public UserDefaults {
public:
    explicit PlistUserDefaults(const std::string& configHome);

    std::optional<DefaultsValue> objectForKey(const std::string& key) override;
    void setObject(const std::string& value, const std::string& key) override;
    void setBool(bool value, const std::string& key) override;
    // Writes the pending changes. A failure keeps them pending (and readable) and says so
    // on standard error.
    bool synchronize() override;

private:
    void refresh();

    std::string directory_;
    std::string path_;
    // The file's entries as last read, and which version of the file that was (none: the
    // file was absent or unreadable).
    std::map<std::string, DefaultsValue> stored_;
    std::optional<FileIdentity> storedIdentity_;
    bool loaded_ = false;
    std::map<std::string, DefaultsValue> pending_;
};

}  // namespace keyturn::platform::posix
