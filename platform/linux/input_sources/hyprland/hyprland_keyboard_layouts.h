#pragma once

#include <string>

#include "platform/linux/input_sources/sockets/compositor_layouts.h"

namespace keyturn::platform::input_sources::hyprland {

// Where one Hyprland instance listens: requests (one connection each) and events.
struct HyprlandSockets {
    std::string requests;
    std::string events;
};

// Hyprland's keyboard layouts through its request socket: the main keyboard's layouts,
// identified as "hyprland:" plus the layout with "(variant)" when there is one; a selection
// switches every keyboard by index and took when the main keyboard reads back the index. The
// snapshot is dropped on each activelayout or configreloaded event.
class HyprlandKeyboardLayouts : public CompositorLayouts {
public:
    explicit HyprlandKeyboardLayouts(HyprlandSockets sockets);

private:
    std::optional<LayoutSnapshot> readSnapshot() override;
    bool requestLayout(unsigned index) override;
    // Events are lines; one may arrive in pieces, and one longer than 64 KiB is skipped with
    // a failure line.
    void takeEvents(std::string_view bytes) override;

    HyprlandSockets sockets_;
    std::string partialLine_;
    // Whether the bytes up to the next newline belong to a line too long to keep.
    bool skippingLine_ = false;
};

// The sockets of the instance with this signature: under runtimeDirectory/hypr/ where that
// folder exists, else under oldRoot (where older versions put them, /tmp/hypr) when that
// folder is the user's alone: owned by the user, writable by nobody else. Otherwise the
// runtime directory's, which then cannot be reached.
HyprlandSockets socketsFor(const std::string& signature, const std::string& runtimeDirectory,
                           const std::string& oldRoot);

// The sockets of the instance HYPRLAND_INSTANCE_SIGNATURE names; empty paths when it is unset.
HyprlandSockets socketsFromEnvironment();

// The candidate for the session's chain: chosen while the request socket of the instance
// HYPRLAND_INSTANCE_SIGNATURE names is the user's, and again when it comes, goes or is made anew.
ProviderCandidate hyprlandCandidate();

}  // namespace keyturn::platform::input_sources::hyprland
