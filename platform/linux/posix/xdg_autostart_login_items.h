#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/api/login_items.h"

namespace keyturn::platform::posix {

// The program an autostart entry starts for the executable at this real path. Installed, the
// executable sits at <prefix>/lib/orvane-keyturn/OrvaneKeyturn.app/Contents/MacOS/OrvaneKeyturn
// with the command <prefix>/bin/orvane-keyturn leading to it: that command, whose path stays
// the same when the package is upgraded, is the program when it leads to this very file.
// Anywhere else (a build tree, a copied bundle) the program is the executable itself.
std::string autostartProgramFor(const std::string& executablePath);

// The login item as an XDG autostart entry, <config home>/autostart/orvane-keyturn.desktop,
// that starts the given executable by autostartProgramFor() and names it as its TryExec too. An
// empty configHome means there is no place for it: the status is notFound and registering
// fails.
class XdgAutostartLoginItems : public LoginItemService {
public:
    XdgAutostartLoginItems(const std::string& configHome, const std::string& executablePath);

    // enabled: the entry starts this very program (TryExec, when there, names it too; entries
    // of earlier versions have none); requiresApproval: the entry is switched
    // off (Hidden, or disabled for GNOME); notFound: the executable is gone; else notRegistered.
    LoginItemStatus status() override;
    // Fails, leaving the entry as it is, while the entry is switched off: that is the user's
    // choice in the desktop's settings, and the failure says where to change it.
    std::optional<LoginItemError> registerItem() override;
    // Removing an entry that is not there succeeds.
    std::optional<LoginItemError> unregisterItem() override;

private:
    // The [Desktop Entry] group of the entry; none when there is no readable entry.
    std::optional<std::map<std::string, std::string>> entryGroup() const;

    std::string directory_;
    std::string entryPath_;
    std::string programPath_;
};

}  // namespace keyturn::platform::posix
