#include <optional>

#include "platform/linux/posix/plist_limits.h"

namespace keyturn::platform::posix {

namespace {

// The end of a construct that holds no elements (comment, processing instruction,
// declaration), just past its terminator; none when it never ends or holds a '<'.
std::optional<std::size_t> endOfConstruct(std::string_view text, std::size_t start,
                                          std::string_view terminator) {
    std::size_t end = text.find(terminator, start + 2);
    if (end == std::string_view::npos ||
        text.substr(start + 1, end - start).find('<') != std::string_view::npos) {
        return std::nullopt;
    }
    return end + terminator.size();
}

// The position of the '>' that ends the tag starting at start; none when the tag never ends,
// holds a '<', or has a '<' or '>' inside a quoted value.
std::optional<std::size_t> endOfTag(std::string_view text, std::size_t start) {
    char quote = 0;
    for (std::size_t i = start + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '<' || (quote != 0 && c == '>')) {
            return std::nullopt;
        }
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace

bool xmlPlistWithinLimits(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        return false;
    }
    int depth = 0;
    for (std::size_t start = text.find('<'); start != std::string_view::npos;
         start = text.find('<', start)) {
        std::string_view rest = text.substr(start);
        std::optional<std::size_t> next;
        if (rest.starts_with("<!--")) {
            next = endOfConstruct(text, start, "-->");
        } else if (rest.starts_with("<?")) {
            next = endOfConstruct(text, start, "?>");
        } else if (rest.starts_with("<!")) {
            next = endOfConstruct(text, start, ">");
        } else if (std::optional<std::size_t> end = endOfTag(text, start)) {
            if (rest.starts_with("</")) {
                --depth;
            } else if (text[*end - 1] != '/') {
                ++depth;
            }
            next = *end + 1;
        }
        if (!next || depth < 0 || depth > kMaximumPlistNesting) {
            return false;
        }
        start = *next;
    }
    return true;
}

bool plistWithinLimits(std::string_view bytes) {
    return bytes.starts_with("bplist00") ? binaryPlistWithinLimits(bytes)
                                         : xmlPlistWithinLimits(bytes);
}

}  // namespace keyturn::platform::posix
