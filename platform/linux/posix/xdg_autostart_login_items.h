#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/api/login_items.h"

namespace keyturn::platform::posix {

// The login item as an XDG autostart entry, <config home>/autostart/orvane-keyturn.desktop,
// that starts the given executable. An empty configHome means there is no place for it: the
// status is notFound and registering fails.
class XdgAutostartLoginItems : public LoginItemService {
public:
    XdgAutostartLoginItems(const std::string& configHome, std::string executablePath);

    // enabled: the entry starts this very executable; requiresApproval: the entry is switched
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
    std::string executablePath_;
};

}  // namespace keyturn::platform::posix
