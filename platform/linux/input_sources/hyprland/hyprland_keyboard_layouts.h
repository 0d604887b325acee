#pragma once

#include <memory>
#include <string>

#include "platform/linux/input_sources/indexed/indexed_layouts.h"

namespace keyturn::platform::input_sources {
class SocketEventStream;
}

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
class HyprlandKeyboardLayouts : public IndexedLayouts {
public:
    explicit HyprlandKeyboardLayouts(HyprlandSockets sockets);
    ~HyprlandKeyboardLayouts() override;

    std::string description() const override;

private:
    std::optional<LayoutSnapshot> readSnapshot() override;
    Selection selectAndReadBack(unsigned index) override;
    // Asks the service to select the layout; whether it accepted.
    bool requestLayout(unsigned index);
    void watchEvents();
    void takeEvents(std::string_view bytes);

    HyprlandSockets sockets_;
    std::unique_ptr<SocketEventStream> events_;
    std::string partialLine_;
};

// The sockets of the instance HYPRLAND_INSTANCE_SIGNATURE names: under
// $XDG_RUNTIME_DIR/hypr/ where that directory exists, else under /tmp/hypr/ (older versions).
HyprlandSockets socketsFromEnvironment();

// The candidate for the session's chain: chosen when HYPRLAND_INSTANCE_SIGNATURE is set.
ProviderCandidate hyprlandCandidate();

}  // namespace keyturn::platform::input_sources::hyprland
