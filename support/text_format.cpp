#include "support/text_format.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace keyturn {

namespace {

// What a percent sign stands for: the characters after it that belong to the conversion, and
// the argument it takes. A percent sign that starts no understood conversion takes nothing
// after it and stands for itself, as %% does.
struct Conversion {
    std::size_t length = 0;
    std::optional<std::size_t> argument;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the conversion at the start of the text after a percent sign. %@ takes the
// next sequential argument; %n$@ takes argument n without moving the sequence.
Conversion readConversion(std::string_view afterPercent, std::size_t& nextArgument) {
    if (afterPercent.starts_with('%')) {
        return {1, std::nullopt};
    }
    if (afterPercent.starts_with('@')) {
        return {1, nextArgument++};
    }
    // A huge position saturates: it names a missing argument either way.
    constexpr std::size_t kSaturated = 1'000'000'000;
    std::size_t digits = 0;
    std::size_t position = 0;
    while (digits < afterPercent.size() && isDigit(afterPercent[digits])) {
        position =
            position >= kSaturated ? kSaturated : position * 10 + (afterPercent[digits] - '0');
        ++digits;
    }
    if (position == 0 || afterPercent.substr(digits, 2) != "$@") {
        return {};
    }
    return {digits + 2, position - 1};
}

}  // namespace

std::string formatText(const std::string& format, const std::vector<std::string>& arguments) {
    // Room for every argument once, so the usual line is built without growing.
    std::size_t room = format.size();
    for (const std::string& argument : arguments) {
        room += argument.size();
    }
    std::string out;
    out.reserve(room);
    std::size_t nextArgument = 0;
    std::size_t pos = 0;
    while (pos < format.size()) {
        std::size_t percent = format.find('%', pos);
        if (percent == std::string::npos) {
            out.append(format, pos);
            break;
        }
        out.append(format, pos, percent - pos);
        Conversion conversion =
            readConversion(std::string_view(format).substr(percent + 1), nextArgument);
        if (!conversion.argument) {
            out += '%';
        } else if (*conversion.argument < arguments.size()) {
            out += arguments[*conversion.argument];
        }
        pos = percent + 1 + conversion.length;
    }
    return out;
}

std::string applyArguments(const std::string& text, const std::vector<std::string>& arguments) {
    return arguments.empty() ? text : formatText(text, arguments);
}

}  // namespace keyturn
