#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace keyturn::platform::input_sources::gnome {

// Reads and writes GSettings keys of the user's desktop settings. Every function returns none
// (or false) when the schema is not installed, rather than letting GSettings end the process.

// A key of type a(ss).
std::optional<std::vector<std::pair<std::string, std::string>>> readStringPairs(const char* schema,
                                                                                const char* key);

// A key of type as.
std::optional<std::vector<std::string>> readStrings(const char* schema, const char* key);

// Writes a key of type as and waits until the settings backend has it.
bool writeStrings(const char* schema, const char* key, const std::vector<std::string>& values);

}  // namespace keyturn::platform::input_sources::gnome
