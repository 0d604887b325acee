#pragma once

#include <cstdint>
#include <string>

namespace keyturn {

// True when the event repeats the previous one within 20 ms; records the event either way.
bool shouldSkipDuplicateFlags(std::uint64_t flags, std::int64_t keyCode);
// Handles one flags-changed event from either source.
void handleFlagsChanged(std::uint64_t flags, std::int64_t keyCode, const std::string& source);
// Logs one key-down event from either source.
void handleKeyDown(std::int64_t keyCode, std::uint64_t flags, const std::string& source);

}  // namespace keyturn
