#pragma once

#include <string>

#include "platform/linux/input_sources/sockets/compositor_layouts.h"

namespace keyturn::platform::input_sources::sway {

// sway's keyboard layouts through its IPC socket. The layouts are those of the first keyboard
// whose layouts all have names, identified as "sway:" plus sway's name of the layout. Each
// keyboard keeps its own active layout, so a selection goes to every keyboard by index; it
// took when that first keyboard reads back the new index. The snapshot is dropped on every
// input event sway sends (a keyboard added or removed, a keymap or layout changed).
class SwayKeyboardLayouts : public CompositorLayouts {
public:
    explicit SwayKeyboardLayouts(std::string socketPath);

private:
    std::optional<LayoutSnapshot> readSnapshot() override;
    bool requestLayout(unsigned index) override;
    void takeEvents(std::string_view bytes) override;
    // A connection subscribed to input events; none when sway refused or did not answer.
    std::optional<UnixSocket> subscribeToInputEvents();

    std::string socketPath_;
};

// The candidate for the session's chain: chosen while SWAYSOCK names a socket of the user's, and
// again when that socket comes, goes or is made anew.
ProviderCandidate swayCandidate();

}  // namespace keyturn::platform::input_sources::sway
