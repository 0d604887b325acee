#include "platform/linux/input_sources/session_candidates.h"

#include "platform/linux/input_sources/fcitx5/fcitx5_provider.h"
#include "platform/linux/input_sources/gnome/gnome_input_sources.h"
#include "platform/linux/input_sources/hyprland/hyprland_keyboard_layouts.h"
#include "platform/linux/input_sources/ibus/ibus_provider.h"
#include "platform/linux/input_sources/kde/kde_keyboard_layouts.h"
#include "platform/linux/input_sources/sway/sway_keyboard_layouts.h"
#include "platform/linux/input_sources/xkb/xkb_groups_provider.h"

namespace keyturn::platform::input_sources {

// Of the desktops, Plasma comes before the compositors: its service is on the bus only where
// Plasma runs, while a SWAYSOCK or a Hyprland signature can be left over in the environment of
// a nested session.
std::vector<ProviderCandidate> sessionCandidates(const std::string& resourcesPath) {
    return {
        fcitx5::fcitx5Candidate(),     ibus::ibusCandidate(),
        kde::kdeCandidate(),           sway::swayCandidate(),
        hyprland::hyprlandCandidate(), gnome::gnomeCandidate(resourcesPath),
        xkb::xkbCandidate(),
    };
}

// Making a candidate only describes it: nothing is asked of the session here.
std::vector<InputSourceChoice> inputSourceChoices() {
    std::vector<InputSourceChoice> choices;
    for (const ProviderCandidate& candidate : sessionCandidates("")) {
        choices.push_back({candidate.name, candidate.description});
    }
    return choices;
}

}  // namespace keyturn::platform::input_sources
