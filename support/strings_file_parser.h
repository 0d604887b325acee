#pragma once

#include <map>
#include <optional>
#include <string>

namespace keyturn {

// Reads a strings table in the text syntax: entries "key" = "value"; with // and /* */
// comments, the escapes \" \\ \n \t \r and \UXXXX, in UTF-8 (with or without BOM) or UTF-16
// with BOM. Anything malformed (truncated, invalid encoding, unquoted tokens, a NUL
// character) gives none; an empty table is an empty map. A repeated key keeps its last value.
std::optional<std::map<std::string, std::string>> parseStringsFile(const std::string& bytes);

}  // namespace keyturn
