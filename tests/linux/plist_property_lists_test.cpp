/*
 * Checks that decodeStringDictionary turns a property list, XML or binary, into a map only when
 * its root is a dictionary whose values are all strings. Other input gives nullopt as a whole: one
 * number among strings loses the strings beside it too. The rows go to one decoder in turn and
 * include input on which libplist itself aborts or overflows its stack, so letting such a row
 * through to it would end the whole test program.
 */
#include "platform/linux/posix/plist_property_lists.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>

namespace keyturn::platform::posix {
namespace {

using Table = std::map<std::string, std::string>;
using namespace std::string_literals;

std::string xml(const std::string& root) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + root +
           "</plist>";
}

// Binary property lists: {"a": "1", "b": "é"} and {"a": "1", "n": 5}.
const std::string kBinaryStrings =
    "bplist00\xD2\x01\x02\x03\x04\x51\x61\x51\x62\x51\x31\x61\x00\xE9\x08\x0D\x0F\x11\x13"
    "\0\0\0\0\0\0\x01\x01\0\0\0\0\0\0\0\x05\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x16"s;
// Differs from the list above in its second key and its last object, the integer 10 05. That
// object takes two bytes instead of three, so the offset table starts at 0x15 rather than 0x16,
// and the trailer's last byte must agree.
const std::string kBinaryWithNumber =
    "bplist00\xD2\x01\x02\x03\x04\x51\x61\x51\x6E\x51\x31\x10\x05\x08\x0D\x0F\x11\x13"
    "\0\0\0\0\0\0\x01\x01\0\0\0\0\0\0\0\x05\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x15"s;

std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

// An empty Table and nullopt are different answers: an empty dictionary decodes, while refused
// input gives nullopt.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::optional<Table> expected;
};

TEST(PlistPropertyLists, DecodesOnlyDictionariesOfStrings) {
    // Both cuts lose the end: 70 characters of XML stop inside the first key tag, and 40 of the
    // binary list's 59 bytes leave no whole trailer in its place.
    const DecodeCase cases[] = {
        {"XML dictionary of strings",
         xml("<dict><key>a</key><string>1</string><key>b</key><string>caf\xC3\xA9</string>"
             "</dict>"),
         Table{{"a", "1"}, {"b", "caf\xC3\xA9"}}},
        {"empty XML dictionary", xml("<dict/>"), Table{}},
        {"empty string value", xml("<dict><key>a</key><string></string></dict>"), Table{{"a", ""}}},
        {"binary dictionary of strings", kBinaryStrings, Table{{"a", "1"}, {"b", "\xC3\xA9"}}},
        {"binary with a number", kBinaryWithNumber, std::nullopt},
        {"array root", xml("<array><string>a</string></array>"), std::nullopt},
        {"string root", xml("<string>a</string>"), std::nullopt},
        {"number among strings",
         xml("<dict><key>a</key><string>1</string><key>n</key><integer>5</integer></dict>"),
         std::nullopt},
        {"Boolean value", xml("<dict><key>a</key><true/></dict>"), std::nullopt},
        {"nested dictionary", xml("<dict><key>a</key><dict/></dict>"), std::nullopt},
        {"truncated XML", xml("<dict><key>a</key><string>1</string></dict>").substr(0, 70),
         std::nullopt},
        {"binary header only", "bplist00", std::nullopt},
        {"binary header and junk", "bplist00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
         std::nullopt},
        {"truncated binary", kBinaryStrings.substr(0, 40), std::nullopt},
        {"strings syntax", "\"a\" = \"1\";", std::nullopt},
        {"empty", "", std::nullopt},
        {"one byte", "<", std::nullopt},
        {"NUL inside a string, on which libplist aborts",
         xml("<dict><key>a</key><string>x\0y</string></dict>"s), std::nullopt},
        {"200,000 nested arrays, which overflow libplist's stack",
         xml("<dict><key>a</key>" + repeated("<array>", 200000) + repeated("</array>", 200000) +
             "</dict>"),
         std::nullopt},
    };
    PlistPropertyLists propertyLists;
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(propertyLists.decodeStringDictionary(c.bytes), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace keyturn::platform::posix
