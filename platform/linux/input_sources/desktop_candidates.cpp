#include "platform/linux/input_sources/desktop_candidates.h"

#include "platform/linux/input_sources/gnome/gnome_input_sources.h"
#include "platform/linux/input_sources/hyprland/hyprland_keyboard_layouts.h"
#include "platform/linux/input_sources/kde/kde_keyboard_layouts.h"
#include "platform/linux/input_sources/sway/sway_keyboard_layouts.h"

namespace keyturn::platform::input_sources {

// Plasma before the compositors: its service is on the bus only where Plasma runs, while a
// SWAYSOCK or a Hyprland signature can be left over in the environment of a nested session.
std::vector<ProviderCandidate> desktopCandidates(const std::string& resourcesPath) {
    return {kde::kdeCandidate(), sway::swayCandidate(), hyprland::hyprlandCandidate(),
            gnome::gnomeCandidate(resourcesPath)};
}

}  // namespace keyturn::platform::input_sources
