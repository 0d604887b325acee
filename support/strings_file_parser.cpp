#include "support/strings_file_parser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace keyturn {

namespace {

using Table = std::map<std::string, std::string>;

void appendUtf8(std::string& out, char32_t codePoint) {
    auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (codePoint < 0x80) {
        out += byte(codePoint);
    } else if (codePoint < 0x800) {
        out += byte(0xC0 | (codePoint >> 6));
        out += byte(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += byte(0xE0 | (codePoint >> 12));
        out += byte(0x80 | ((codePoint >> 6) & 0x3F));
        out += byte(0x80 | (codePoint & 0x3F));
    } else {
        out += byte(0xF0 | (codePoint >> 18));
        out += byte(0x80 | ((codePoint >> 12) & 0x3F));
        out += byte(0x80 | ((codePoint >> 6) & 0x3F));
        out += byte(0x80 | (codePoint & 0x3F));
    }
}

bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code point that starts with a UTF-16 unit; a high surrogate takes its low half from
// nextUnit(). A lone half of a pair gives none: it has no UTF-8 form.
template <typename NextUnit>
std::optional<char32_t> codePointFromUtf16(char32_t unit, NextUnit nextUnit) {
    if (isLowSurrogate(unit)) {
        return std::nullopt;
    }
    if (!isHighSurrogate(unit)) {
        return unit;
    }
    std::optional<char32_t> low = nextUnit();
    if (!low || !isLowSurrogate(*low)) {
        return std::nullopt;
    }
    return 0x10000 + ((unit - 0xD800) << 10) + (*low - 0xDC00);
}

// Length of a well-formed UTF-8 sequence at the start of text (no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 when it is not one.
std::size_t utf8SequenceLength(std::string_view text) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = at(0);
    std::size_t length = lead < 0x80   ? 1
                         : lead < 0xC2 ? 0
                         : lead < 0xE0 ? 2
                         : lead < 0xF0 ? 3
                         : lead < 0xF5 ? 4
                                       : 0;
    if (length == 0 || length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((at(i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // Second-byte limits that rule out overlong forms, surrogates and values past U+10FFFF.
    if ((lead == 0xE0 && at(1) < 0xA0) || (lead == 0xED && at(1) > 0x9F) ||
        (lead == 0xF0 && at(1) < 0x90) || (lead == 0xF4 && at(1) > 0x8F)) {
        return 0;
    }
    return length;
}

bool isValidUtf8(std::string_view text) {
    while (!text.empty()) {
        // Most of a table is ASCII: skip it without decoding.
        std::size_t ascii = 0;
        while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) {
            ++ascii;
        }
        text.remove_prefix(ascii);
        if (text.empty()) {
            return true;
        }
        std::size_t length = utf8SequenceLength(text);
        if (length == 0) {
            return false;
        }
        text.remove_prefix(length);
    }
    return true;
}

std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    std::size_t pos = 0;
    auto nextUnit = [&]() -> std::optional<char32_t> {
        if (pos >= bytes.size()) {
            return std::nullopt;
        }
        auto first = static_cast<unsigned char>(bytes[pos]);
        auto second = static_cast<unsigned char>(bytes[pos + 1]);
        pos += 2;
        return bigEndian ? (char32_t{first} << 8 | second) : (char32_t{second} << 8 | first);
    };
    std::string out;
    out.reserve(bytes.size());
    while (std::optional<char32_t> unit = nextUnit()) {
        std::optional<char32_t> codePoint = codePointFromUtf16(*unit, nextUnit);
        if (!codePoint) {
            return std::nullopt;
        }
        appendUtf8(out, *codePoint);
    }
    return out;
}

// The file's text as UTF-8, after its byte order mark if any; none when the bytes are not
// valid in their encoding.
std::optional<std::string> decodeText(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        return utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFE');
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    if (!isValidUtf8(bytes)) {
        return std::nullopt;
    }
    return std::string(bytes);
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A recursive-descent reader over valid UTF-8 text.
class StringsParser {
public:
    explicit StringsParser(std::string_view text) : text_(text) {}

    std::optional<Table> parse() {
        Table table;
        while (true) {
            if (!skipTrivia()) {
                return std::nullopt;
            }
            if (pos_ == text_.size()) {
                return table;
            }
            std::optional<std::string> key = quoted();
            if (!key || !punctuation('=')) {
                return std::nullopt;
            }
            std::optional<std::string> value = quoted();
            if (!value || !punctuation(';')) {
                return std::nullopt;
            }
            table[std::move(*key)] = std::move(*value);
        }
    }

private:
    bool consume(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool consume(std::string_view token) {
        if (text_.substr(pos_).starts_with(token)) {
            pos_ += token.size();
            return true;
        }
        return false;
    }

    // Skips white space and comments; false when a block comment never ends.
    bool skipTrivia() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos_;
            } else if (consume("//")) {
                std::size_t end = text_.find('\n', pos_);
                pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (consume("/*")) {
                std::size_t end = text_.find("*/", pos_);
                if (end == std::string_view::npos) {
                    return false;
                }
                pos_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    bool punctuation(char c) { return skipTrivia() && consume(c); }

    std::optional<std::string> quoted() {
        if (!skipTrivia() || !consume('"')) {
            return std::nullopt;
        }
        std::string out;
        while (true) {
            std::size_t special = pos_;
            while (special < text_.size() && text_[special] != '"' && text_[special] != '\\') {
                ++special;
            }
            if (special == text_.size()) {
                return std::nullopt;
            }
            out.append(text_.substr(pos_, special - pos_));
            pos_ = special + 1;
            if (text_[special] == '"') {
                return out;
            }
            if (!escape(out)) {
                return std::nullopt;
            }
        }
    }

    // Reads the escape after a backslash into out.
    bool escape(std::string& out) {
        if (pos_ >= text_.size()) {
            return false;
        }
        char c = text_[pos_++];
        switch (c) {
            case '"':
            case '\\':
                out += c;
                return true;
            case 'n':
                out += '\n';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 'U':
                return unicodeEscape(out);
            default:
                return false;
        }
    }

    // \UXXXX, and for a high surrogate the \UXXXX of its low half right after it.
    bool unicodeEscape(std::string& out) {
        std::optional<char32_t> unit = hexUnit();
        if (!unit) {
            return false;
        }
        auto nextUnit = [this]() -> std::optional<char32_t> {
            return consume("\\U") ? hexUnit() : std::nullopt;
        };
        std::optional<char32_t> codePoint = codePointFromUtf16(*unit, nextUnit);
        if (!codePoint || *codePoint == 0) {
            return false;
        }
        appendUtf8(out, *codePoint);
        return true;
    }

    std::optional<char32_t> hexUnit() {
        if (text_.size() - pos_ < 4) {
            return std::nullopt;
        }
        char32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            int digit = hexDigitValue(text_[pos_++]);
            if (digit < 0) {
                return std::nullopt;
            }
            unit = unit << 4 | static_cast<char32_t>(digit);
        }
        return unit;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::map<std::string, std::string>> parseStringsFile(const std::string& bytes) {
    std::optional<std::string> text = decodeText(bytes);
    if (!text || text->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return StringsParser(*text).parse();
}

}  // namespace keyturn
