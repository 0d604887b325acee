#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "platform/fake/fake_platform.h"
#include "platform/linux/posix/plist_user_defaults.h"
#include "scratch_directory.h"

namespace keyturn {
namespace {

using platform::DefaultsValue;
using platform::StoredDate;
using platform::StoredOther;

// One stored value: as it stands in the settings file, as a store holds it, and how it reads.
struct StoredCase {
    const char* element;
    std::optional<DefaultsValue> object;
    std::optional<std::string> text;
    bool readsTrue;
};

const StoredCase kCases[] = {
    {"<string>fr</string>", std::string("fr"), "fr", false},
    {"<string>YES</string>", std::string("YES"), "YES", true},
    {"<string>yes</string>", std::string("yes"), "yes", true},
    {"<string>TRUE</string>", std::string("TRUE"), "TRUE", true},
    {"<string>12</string>", std::string("12"), "12", true},
    {"<string>0.5</string>", std::string("0.5"), "0.5", true},
    {"<string>-1e3</string>", std::string("-1e3"), "-1e3", true},
    {"<string>0</string>", std::string("0"), "0", false},
    {"<string>no</string>", std::string("no"), "no", false},
    {"<string>abc</string>", std::string("abc"), "abc", false},
    {"<string>12abc</string>", std::string("12abc"), "12abc", false},
    {"<string>inf</string>", std::string("inf"), "inf", false},
    {"<string></string>", std::string(""), "", false},
    {"<integer>3</integer>", std::int64_t{3}, "3", true},
    {"<integer>-2</integer>", std::int64_t{-2}, "-2", true},
    {"<integer>0</integer>", std::int64_t{0}, "0", false},
    {"<real>1.5</real>", 1.5, "1.5", true},
    {"<real>0.0</real>", 0.0, "0", false},
    {"<true/>", true, std::nullopt, true},
    {"<false/>", false, std::nullopt, false},
    {"<date>2001-01-01T00:00:10Z</date>", StoredDate{978307210}, std::nullopt, false},
    {"<array><string>x</string></array>", StoredOther{}, std::nullopt, false},
    {"<array/>", StoredOther{}, std::nullopt, false},
    {"<dict><key>x</key><true/></dict>", StoredOther{}, std::nullopt, false},
    {"<data>AAE=</data>", StoredOther{}, std::nullopt, false},
};

void expectReads(platform::UserDefaults& store, const StoredCase& c) {
    EXPECT_EQ(store.objectForKey("K"), c.object) << c.element;
    EXPECT_EQ(store.stringForKey("K"), c.text) << c.element;
    EXPECT_EQ(store.boolForKey("K"), c.readsTrue) << c.element;
    EXPECT_EQ(store.objectForKey("Other"), std::nullopt) << c.element;
}

// The store of the tests and the one on disk read every kind of value alike, so a behaviour
// test cannot pass on a reading the program does not have.
TEST(StoredValueReading, TheFileStoreAndTheMemoryStoreReadEveryKindAlike) {
    testing::ScratchDirectory scratch;
    for (const StoredCase& c : kCases) {
        scratch.write("config/OrvaneKeyturn/defaults.plist",
                      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<plist version=\"1.0\">\n<dict><key>K</key>") +
                          c.element + "</dict>\n</plist>\n");
        platform::posix::PlistUserDefaults onDisk(scratch.path("config"));
        expectReads(onDisk, c);

        platform::fake::FakeUserDefaults inMemory;
        if (c.object) {
            inMemory.values["K"] = *c.object;
        }
        expectReads(inMemory, c);
    }
}

}  // namespace
}  // namespace keyturn
