#pragma once

#include <string>
#include <vector>

#include "platform/linux/input_sources/input_source_provider.h"

namespace keyturn::platform::input_sources {

// The desktops that keep their layouts themselves, in the order the session's chain asks
// them: KDE Plasma (its layout service on the bus), sway (SWAYSOCK), Hyprland
// (HYPRLAND_INSTANCE_SIGNATURE), GNOME (XDG_CURRENT_DESKTOP). resourcesPath: the bundle's
// resources, where the GNOME Shell extension is shipped.
std::vector<ProviderCandidate> desktopCandidates(const std::string& resourcesPath);

}  // namespace keyturn::platform::input_sources
