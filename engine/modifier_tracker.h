#pragma once

#include <cstdint>

namespace keyturn {

// Updates the fifteen key flags of the engine state from one flags-changed event.
void updateModifierState(std::uint64_t flags, std::int64_t keyCode);
// Whether the chosen second key is down, from the side flags.
bool matchedKey2State();
// Whether a Control, Command or Option key other than the chosen second key is down.
bool hasExtraModifierDown();

}  // namespace keyturn
