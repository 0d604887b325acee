#pragma once

#include <cstdint>
#include <string>

namespace keyturn {

// True when, within 20 ms, the event repeats a change the other source reported (whatever came
// in between) or repeats the previous event exactly; records the event either way.
bool shouldSkipDuplicateFlags(std::uint64_t flags, std::int64_t keyCode, const std::string& source);
// Handles one flags-changed event from either source.
void handleFlagsChanged(std::uint64_t flags, std::int64_t keyCode, const std::string& source);
// Logs one key-down event from either source; in release mode, when only a combination pressed
// alone counts, a key going down while it is held cancels it. A key of unnamed code (its source
// says only that some key went down) gives no key-down line.
void handleKeyDown(std::int64_t keyCode, std::uint64_t flags, const std::string& source);
// A mouse button went down: like a key going down, it cancels a held combination when only one
// pressed alone counts.
void handleMouseDown(const std::string& source);

}  // namespace keyturn
