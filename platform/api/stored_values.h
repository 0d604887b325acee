#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/api/user_defaults.h"

// How a stored value reads as text, as a number and as a Boolean. Every settings store reads
// its values through these, so a store kept in memory for tests answers exactly as the one on
// disk does.
namespace keyturn::platform {

// A string as stored; an integer as its decimal text; a real as its shortest decimal text;
// none for a Boolean, a date or another kind.
std::optional<std::string> storedText(const DefaultsValue& value);

// An integer or a real as its value; a string that holds a whole finite decimal number as
// that number; none for anything else.
std::optional<double> storedNumber(const DefaultsValue& value);

// A Boolean as stored; a number true when non-zero; a string true when it is YES or true in
// any letter case, or a non-zero number; a date or another kind (array, dictionary, data)
// false.
bool storedBool(const DefaultsValue& value);

}  // namespace keyturn::platform
