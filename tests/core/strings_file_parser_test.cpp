#include "support/strings_file_parser.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>

namespace keyturn {
namespace {

using Table = std::map<std::string, std::string>;
using namespace std::string_literals;

struct ParseCase {
    const char* name;
    std::string bytes;
    std::optional<Table> expected;
};

// UTF-16 with a byte order mark, from ASCII text plus raw code units spliced in.
std::string utf16(bool bigEndian, const std::u16string& text) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        char high = static_cast<char>(unit >> 8);
        char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

TEST(ParseStringsFile, ReadsWellFormedTables) {
    const ParseCase cases[] = {
        {"entries, comments and white space",
         "/* header */\n\"a\" = \"1\"; // trailing\n\t\"b\"=\"2\" ;\r\n/* x */ \"c\" /*y*/ = "
         "/*z*/ \"3\";",
         Table{{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        {"empty file", "", Table{}},
        {"only comments", "// nothing\n/* here */", Table{}},
        {"line comment at the very end", "\"a\" = \"1\"; // end", Table{{"a", "1"}}},
        {"escapes", R"("k" = "q\" b\\ n\n t\t r\r";)", Table{{"k", "q\" b\\ n\n t\t r\r"}}},
        {"comment markers inside a text", "\"u\" = \"http://x /* y */\";",
         Table{{"u", "http://x /* y */"}}},
        {"raw line feed and UTF-8 kept", "\"k\" = \"\xC3\xA9t\xC3\xA9\nline\";",
         Table{{"k", "\xC3\xA9t\xC3\xA9\nline"}}},
        {"\\U escape", R"("k" = "caf\U00E9 \U4E2D";)", Table{{"k", "caf\xC3\xA9 \xE4\xB8\xAD"}}},
        {"\\U surrogate pair", R"("k" = "\UD83D\UDE00";)", Table{{"k", "\xF0\x9F\x98\x80"}}},
        {"repeated key keeps the last value", "\"a\" = \"1\"; \"a\" = \"2\";", Table{{"a", "2"}}},
        {"empty key and value", "\"\" = \"\";", Table{{"", ""}}},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF\"a\" = \"1\";", Table{{"a", "1"}}},
        {"UTF-16LE", utf16(false, u"\"a\" = \"\u00E9\xD83D\xDE00\";"),
         Table{{"a", "\xC3\xA9\xF0\x9F\x98\x80"}}},
        {"UTF-16BE", utf16(true, u"// c\n\"a\" = \"\u4E2D\";"), Table{{"a", "\xE4\xB8\xAD"}}},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(parseStringsFile(c.bytes), c.expected) << c.name;
    }
}

TEST(ParseStringsFile, RejectsMalformedTables) {
    const ParseCase cases[] = {
        {"missing final semicolon", "\"a\" = \"1\"", std::nullopt},
        {"missing equals sign", "\"a\" \"1\";", std::nullopt},
        {"unquoted key", "a = \"1\";", std::nullopt},
        {"unquoted value", "\"a\" = 1;", std::nullopt},
        {"key without value", "\"a\";", std::nullopt},
        {"stray semicolon", "\"a\" = \"1\";;", std::nullopt},
        {"truncated inside a text", "\"a\" = \"1", std::nullopt},
        {"truncated after a backslash", "\"a\" = \"1\\", std::nullopt},
        {"unterminated block comment", "\"a\" = \"1\"; /* no end", std::nullopt},
        {"single slash", "\"a\" = \"1\"; /", std::nullopt},
        {"unknown escape", R"("a" = "\x41";)", std::nullopt},
        {"short \\U escape", R"("a" = "\U00E";)", std::nullopt},
        {"non-hex \\U escape", R"("a" = "\UZZZZ";)", std::nullopt},
        {"lone high surrogate", R"("a" = "\UD83Dx";)", std::nullopt},
        {"high surrogate then a non-surrogate", R"("a" = "\UD83D\U0041";)", std::nullopt},
        {"lone low surrogate", R"("a" = "\UDE00";)", std::nullopt},
        {"escaped NUL", R"("a" = "\U0000";)", std::nullopt},
        {"raw NUL", "\"a\" = \"x\0y\";"s, std::nullopt},
        {"overlong UTF-8", "\"a\" = \"\xC0\xAF\";", std::nullopt},
        {"stray continuation byte", "\"a\" = \"\x80\";", std::nullopt},
        {"truncated UTF-8 sequence", "\"a\" = \"\xE2\x82\";", std::nullopt},
        {"UTF-8 encoded surrogate", "\"a\" = \"\xED\xA0\x80\";", std::nullopt},
        {"beyond U+10FFFF", "\"a\" = \"\xF4\x90\x80\x80\";", std::nullopt},
        {"Latin-1 text", "\"a\" = \"caf\xE9\";", std::nullopt},
        {"UTF-16 of odd length", utf16(false, u"\"a\" = \"1\";") + "x", std::nullopt},
        {"UTF-16 lone surrogate", utf16(true, u"\"a\" = \"\xD800\";"), std::nullopt},
        {"UTF-16 without a byte order mark", utf16(false, u"\"a\" = \"1\";").substr(2),
         std::nullopt},
        {"XML property list",
         "<?xml version=\"1.0\"?><plist><dict><key>a</key><string>1</string></dict></plist>",
         std::nullopt},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(parseStringsFile(c.bytes), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace keyturn
