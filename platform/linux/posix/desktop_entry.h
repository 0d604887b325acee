#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace keyturn::platform::posix {

// The Exec value that starts exactly this program with no arguments: the path quoted so that
// no character in it can change what the desktop runs. None when the path holds a control
// character, which a desktop entry line cannot carry.
std::optional<std::string> execValueFor(const std::string& program);

// The TryExec value for the program: a plain path, which no quoting applies to, with only the
// escapes of a string value (a backslash doubled, a blank as \s, which no reader trims). None
// when the path holds a control character.
std::optional<std::string> tryExecValueFor(const std::string& program);

// The text of a string value, read as a desktop does: its escapes undone.
std::string parseStringValue(const std::string& value);

// The command an Exec value stands for, read as a desktop does: the string escapes undone,
// field codes expanded as for a start without files, then split into arguments by the quoting
// rules. None when a quote is left open.
std::optional<std::vector<std::string>> parseExecValue(const std::string& value);

// The keys of the [Desktop Entry] group with their values as written (the first of a repeated
// key wins).
std::map<std::string, std::string> desktopEntryGroup(const std::string& text);

}  // namespace keyturn::platform::posix
