#pragma once

#include <memory>
#include <string>

#include "platform/linux/input_sources/indexed/indexed_layouts.h"

namespace keyturn::platform::input_sources {
class SocketEventStream;
}

namespace keyturn::platform::input_sources::sway {

// sway's keyboard layouts through its IPC socket. The layouts are those of the first keyboard
// whose layouts all have names, identified as "sway:" plus sway's name of the layout. Each
// keyboard keeps its own active layout, so a selection goes to every keyboard by index; it
// took when that first keyboard reads back the new index. The snapshot is dropped on every
// input event sway sends (a keyboard added or removed, a keymap or layout changed).
class SwayKeyboardLayouts : public IndexedLayouts {
public:
    explicit SwayKeyboardLayouts(std::string socketPath);
    ~SwayKeyboardLayouts() override;

    std::string description() const override;

private:
    std::optional<LayoutSnapshot> readSnapshot() override;
    Selection selectAndReadBack(unsigned index) override;
    // Asks the service to select the layout; whether it accepted.
    bool requestLayout(unsigned index);
    // Subscribes to input events unless a subscription is running; until one runs nothing is
    // kept between calls.
    void watchInputEvents();

    std::string socketPath_;
    std::unique_ptr<SocketEventStream> events_;
};

// The candidate for the session's chain: chosen when SWAYSOCK names sway's socket.
ProviderCandidate swayCandidate();

}  // namespace keyturn::platform::input_sources::sway
