// What libplist is never given: nesting past the limit, shared references that expand past the
// node limit, reference cycles, NUL inside strings, and XML markup that readers could split
// differently. Both sides of each limit.

#include "platform/linux/posix/plist_limits.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace keyturn::platform::posix {
namespace {

using namespace std::string_literals;

// A binary property list of the objects, in order, with one-byte references, two-byte offsets
// and the first object at the top unless told otherwise.
std::string binaryPlist(const std::vector<std::string>& objects, std::uint64_t top = 0,
                        std::uint64_t tableShift = 0) {
    // The header is eight bytes, so the first object lies at offset 8. Offsets are noted while the
    // objects are appended, because the table after them must say where each one starts.
    std::string bytes = "bplist00";
    std::vector<std::size_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(bytes.size());
        bytes += object;
    }
    // tableShift changes only the position written in the trailer; the table itself stays where it
    // is. With one object of one byte and a shift of 100, the trailer says 109 in a file of 43
    // bytes.
    const std::uint64_t table = bytes.size() + tableShift;
    for (std::size_t offset : offsets) {
        // High byte first, as the format stores its numbers; two bytes reach offsets up to 65,535.
        bytes += static_cast<char>(offset >> 8);
        bytes += static_cast<char>(offset & 0xFF);
    }
    // The 32-byte trailer begins with six zero bytes, then the size of an offset (2) and of a
    // reference (1). The s suffix keeps the zero bytes, at which a plain C string would end.
    bytes += "\0\0\0\0\0\0\x02\x01"s;
    // Object count, index of the top object and table position, each as eight bytes.
    for (std::uint64_t field : {std::uint64_t{objects.size()}, top, table}) {
        for (int shift = 56; shift >= 0; shift -= 8) {
            bytes += static_cast<char>((field >> shift) & 0xFF);
        }
    }
    return bytes;
}

// levels arrays, each holding copies of the reference to the next, then a string.
std::string binaryChain(int levels, int copies = 1) {
    std::vector<std::string> objects;
    for (int level = 0; level < levels; ++level) {
        // The low half of the marker holds the count, so copies can be at most 14: 15 would mean
        // that the count follows separately. One-byte references keep levels to 255 at most. With
        // two copies each level doubles once expanded: 15 arrays and the string give 2^16 - 1 =
        // 65,535 nodes, 16 arrays give 131,071.
        std::string array(1, static_cast<char>(0xA0 | copies));
        array += std::string(static_cast<std::size_t>(copies), static_cast<char>(level + 1));
        objects.push_back(array);
    }
    objects.push_back("\x51x");
    return binaryPlist(objects);
}

// elements nested inside one another: a plist element, arrays, and an innermost string.
std::string xmlChain(int elements) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    // The plist element and the string make two of the elements, so a depth of 32 takes 30 arrays.
    // elements must be at least 2.
    for (int i = 0; i < elements - 2; ++i) {
        xml += "<array>";
    }
    xml += "<string>x</string>";
    for (int i = 0; i < elements - 2; ++i) {
        xml += "</array>";
    }
    return xml + "</plist>";
}

struct LimitCase {
    const char* name;
    std::string bytes;
    bool within;
};

TEST(PlistLimits, BinaryListsAreCheckedBeforeLibplistBuildsThem) {
    // D1 01 02 is a dictionary of one pair, its key in object 1 and its value in object 2. The
    // escape \x51 is kept apart from a following "a", which would otherwise be read as one more
    // hex digit. The NUL beside the empty dictionary D0 is accepted because nothing reached from
    // the top object refers to that string.
    const LimitCase cases[] = {
        {"dictionary of strings",
         binaryPlist({"\xD1\x01\x02",
                      "\x51"
                      "a",
                      "\x51"
                      "1"}),
         true},
        {"UTF-16 string",
         binaryPlist({"\xD1\x01\x02",
                      "\x51"
                      "a",
                      "\x61\x00\xE9"s}),
         true},
        {"count after the marker", binaryPlist({"\xAF\x10\x02\x01\x01", "\x09"}), true},
        {"32 levels", binaryChain(31), true},
        {"33 levels", binaryChain(32), false},
        {"shared references, 65,535 nodes", binaryChain(15, 2), true},
        {"shared references, 131,071 nodes", binaryChain(16, 2), false},
        {"array holding itself", binaryPlist({"\xA1\x00"}), false},
        {"cycle through a dictionary",
         binaryPlist({"\xD1\x01\x02",
                      "\x51"
                      "a",
                      "\xA1\x00"}),
         false},
        {"NUL in a string",
         binaryPlist({"\xD1\x01\x02",
                      "\x51"
                      "a",
                      "\x53x\0y"s}),
         false},
        {"NUL in a key",
         binaryPlist({"\xD1\x01\x02", "\x52\0a"s,
                      "\x51"
                      "1"}),
         false},
        {"NUL in a UTF-16 string",
         binaryPlist({"\xD1\x01\x02",
                      "\x51"
                      "a",
                      "\x62\x00\xE9\x00\x00"s}),
         false},
        {"NUL in an unreachable string", binaryPlist({"\xD0", "\x52\0a"s}), true},
        {"reference past the objects", binaryPlist({"\xA1\x05"}), false},
        {"string past the objects",
         binaryPlist({"\x5E"
                      "abc"}),
         false},
        {"top object past the objects", binaryPlist({"\x09"}, 1), false},
        {"offset table past the end", binaryPlist({"\x09"}, 0, 100), false},
        {"header only", "bplist00", false},
    };
    for (const LimitCase& c : cases) {
        EXPECT_EQ(plistWithinLimits(c.bytes), c.within) << c.name;
    }
}

TEST(PlistLimits, XmlListsAreCheckedBeforeLibplistBuildsThem) {
    const std::string header =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD "
        "PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    // The two stray closing tags must not earn credit: a depth counter that fell to -2 would see
    // the 33 elements after them as 31. The rows with '>' in quotes or a tag in a comment are
    // refused although their nesting is shallow.
    const LimitCase cases[] = {
        {"a settings file",
         header + "<plist version=\"1.0\">\n<dict>\n\t<key>a</key>\n\t<string>x &lt; y</string>"
                  "\n</dict>\n</plist>\n",
         true},
        {"32 elements deep", xmlChain(32), true},
        {"33 elements deep", xmlChain(33), false},
        {"200,000 arrays deep", xmlChain(200000), false},
        {"self-closing elements do not nest",
         "<plist>" + std::string(100, ' ') + "<array/>" + std::string(50, 'x') + "<dict/></plist>",
         true},
        {"comment", "<plist><!-- a comment --><true/></plist>", true},
        {"NUL in a string", "<plist><string>a\0b</string></plist>"s, false},
        {"closing more than was opened",
         "</array></array>" + xmlChain(33).substr(xmlChain(33).find("<plist")), false},
        {"'>' inside a quoted value", "<plist version=\"a>b\"><true/></plist>", false},
        {"closing tag inside a quoted value",
         "<plist><array a=\"></array>\"><array a=\"></array>\"><true/></array></array></plist>",
         false},
        {"tag inside a comment", "<plist><!-- <array> --><true/></plist>", false},
        {"comment never closed", "<plist><!-- <true/></plist>", false},
        {"tag never closed", "<plist><array", false},
    };
    for (const LimitCase& c : cases) {
        EXPECT_EQ(plistWithinLimits(c.bytes), c.within) << c.name;
    }
}

}  // namespace
}  // namespace keyturn::platform::posix
