#pragma once

#include <optional>
#include <vector>

#include "platform/api/input_sources.h"
#include "platform/linux/x11/x_display.h"

namespace keyturn::platform::x11 {

// The groups of the current XKB keymap as keyboard layouts, in group order. A source's handle
// is its group index; its identifier is "xkb:" plus the layout, with "(variant)" when there
// is one, as the _XKB_RULES_NAMES root property names them.
//
// The current group is asked of the server at every call. The groups themselves are read
// again whenever the server has reported a keymap change since they were last read, so a
// keymap changed while running is seen at the next request without the two round trips of
// reading them on every switch.
class XkbInputSourceService : public InputSourceService {
public:
    // Opens an X connection of its own; without one (or without XKB) there are no sources
    // and every selection fails.
    XkbInputSourceService();

    std::optional<std::vector<InputSource>> enabledKeyboardInputSources() override;
    std::optional<InputSource> currentKeyboardInputSource() override;
    // Locks the source's group: 0, or -50 when the group no longer exists or the request
    // cannot be made.
    int selectInputSource(const InputSource& source) override;

private:
    // Forgets the groups when the server reported a keymap change.
    void forgetGroupsAfterKeymapChange();

    DisplayPtr display_;
    std::optional<std::vector<InputSource>> groups_;
};

}  // namespace keyturn::platform::x11
