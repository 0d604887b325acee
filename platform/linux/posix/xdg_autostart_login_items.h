#pragma once

#include <string>

#include "platform/api/login_items.h"

namespace keyturn::platform::posix {

// The login item as an XDG autostart entry, <config home>/autostart/orvane-keyturn.desktop,
// that starts the given executable.
class XdgAutostartLoginItems : public LoginItemService {
public:
    XdgAutostartLoginItems(const std::string& configHome, std::string executablePath);

    // enabled: the entry starts this very executable; requiresApproval: the entry is switched
    // off (Hidden, or disabled for GNOME); notFound: the executable is gone; else notRegistered.
    LoginItemStatus status() override;
    std::optional<LoginItemError> registerItem() override;
    // Removing an entry that is not there succeeds.
    std::optional<LoginItemError> unregisterItem() override;

private:
    std::string directory_;
    std::string entryPath_;
    std::string executablePath_;
};

}  // namespace keyturn::platform::posix
