#pragma once

#include <string>
#include <utility>
#include <vector>

namespace keyturn {

// Formats a strings-table text with string arguments. Understands only %@ (the next
// argument), %n$@ (argument n, counted from 1) and %% (a percent sign); every other
// conversion is copied as it stands, so a table can never make it read memory that is not an
// argument. A conversion whose argument is missing formats as the empty string.
std::string formatText(const std::string& format, const std::vector<std::string>& arguments);

// A looked-up text with its arguments: without arguments the text exactly as found (a
// doubled percent sign stays two characters), else formatText.
std::string applyArguments(const std::string& text, const std::vector<std::string>& arguments);

// The arguments of a text; those made for it are moved in, where a braced list would copy them.
template <typename... Texts>
std::vector<std::string> textArguments(Texts&&... texts) {
    std::vector<std::string> arguments;
    arguments.reserve(sizeof...(texts));
    (arguments.emplace_back(std::forward<Texts>(texts)), ...);
    return arguments;
}

}  // namespace keyturn
