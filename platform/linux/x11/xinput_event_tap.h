#pragma once

#include "platform/api/event_sources.h"

namespace keyturn::platform::x11 {

// The session tap: XInput2 raw key events of every master keyboard, read on an X connection
// of the tap's own and delivered on the Qt event loop. Raw events carry no modifier state, so
// the tap follows the keys itself and builds the flags word. Creation fails (no tap) when no
// X display can be opened or it lacks XInput2.
class XInputEventTapService : public EventTapService {
public:
    std::unique_ptr<EventTapPort> createTap(std::uint64_t eventMask, TapCallback callback) override;
};

}  // namespace keyturn::platform::x11
