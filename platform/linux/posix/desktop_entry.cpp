#include "platform/linux/posix/desktop_entry.h"

#include <sstream>
#include <string_view>
#include <utility>

namespace keyturn::platform::posix {

namespace {

bool isControlCharacter(char c) {
    auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7f;
}

// Characters that keep a special meaning inside a quoted argument.
bool needsBackslashInQuotes(char c) {
    return c == '"' || c == '`' || c == '$' || c == '\\';
}

// Undoes the escapes of a string value: \s \n \t \r \\. Unknown escapes stay as written.
std::string unescapeString(const std::string& value) {
    constexpr std::string_view codes = "sntr\\";
    constexpr std::string_view meanings = " \n\t\r\\";
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        std::size_t code = i + 1 < value.size() && value[i] == '\\' ? codes.find(value[i + 1])
                                                                    : std::string_view::npos;
        if (code == std::string_view::npos) {
            text += value[i];
        } else {
            text += meanings[code];
            ++i;
        }
    }
    return text;
}

// %% is a percent sign; every other field code stands for files or names not given at login.
std::string expandFieldCodes(const std::string& text) {
    std::string expanded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 == text.size()) {
            expanded += text[i];
        } else if (text[++i] == '%') {
            expanded += '%';
        }
    }
    return expanded;
}

std::optional<std::vector<std::string>> splitArguments(const std::string& command) {
    std::vector<std::string> arguments;
    std::optional<std::string> current;
    auto argument = [&current]() -> std::string& { return current ? *current : current.emplace(); };
    bool quoted = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        char c = command[i];
        if (quoted && c == '\\' && i + 1 < command.size() &&
            needsBackslashInQuotes(command[i + 1])) {
            argument() += command[++i];
        } else if (c == '"') {
            quoted = !quoted;
            argument();
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n')) {
            if (current) {
                arguments.push_back(*std::exchange(current, std::nullopt));
            }
        } else {
            argument() += c;
        }
    }
    if (current) {
        arguments.push_back(*current);
    }
    if (quoted) {
        return std::nullopt;
    }
    return arguments;
}

std::string trimmed(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t");
    std::size_t last = text.find_last_not_of(" \t");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string> execValueFor(const std::string& program) {
    std::string quoted = "\"";
    for (char c : program) {
        if (isControlCharacter(c)) {
            return std::nullopt;
        }
        if (needsBackslashInQuotes(c)) {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    // Then the escapes of any string value, which a reader undoes first.
    std::string value;
    for (char c : quoted) {
        value += c == '\\' ? "\\\\" : c == '%' ? "%%" : std::string(1, c);
    }
    return value;
}

std::optional<std::string> tryExecValueFor(const std::string& program) {
    std::string value;
    for (char c : program) {
        if (isControlCharacter(c)) {
            return std::nullopt;
        }
        value += c == '\\' ? "\\\\" : c == ' ' ? "\\s" : std::string(1, c);
    }
    return value;
}

std::string parseStringValue(const std::string& value) {
    return unescapeString(value);
}

std::optional<std::vector<std::string>> parseExecValue(const std::string& value) {
    return splitArguments(expandFieldCodes(unescapeString(value)));
}

std::map<std::string, std::string> desktopEntryGroup(const std::string& text) {
    std::map<std::string, std::string> entries;
    std::istringstream lines(text);
    bool inGroup = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with('[')) {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        std::size_t equals = line.find('=');
        if (!inGroup || line.starts_with('#') || equals == std::string::npos) {
            continue;
        }
        entries.emplace(trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
    }
    return entries;
}

}  // namespace keyturn::platform::posix
