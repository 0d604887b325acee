#pragma once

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
// that starts the given executable by autostartProgramFor().
class XdgAutostartLoginItems : public LoginItemService {
public:
    XdgAutostartLoginItems(const std::string& configHome, const std::string& executablePath);

    // enabled: the entry starts this very program; requiresApproval: the entry is switched
    // off (Hidden, or disabled for GNOME); notFound: the executable is gone; else notRegistered.
    LoginItemStatus status() override;
    std::optional<LoginItemError> registerItem() override;
    // Removing an entry that is not there succeeds.
    std::optional<LoginItemError> unregisterItem() override;

private:
    std::string directory_;
    std::string entryPath_;
    std::string programPath_;
};

}  // namespace keyturn::platform::posix
