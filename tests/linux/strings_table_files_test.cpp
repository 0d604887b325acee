// Strings lookups through the real file system and property-list reader: whatever lies where
// the English table should be, log lines come out as the lookup rules say, never a crash.

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/linux/posix/plist_property_lists.h"
#include "platform/linux/posix/posix_file_system.h"
#include "scratch_directory.h"
#include "support/log.h"
#include "support/strings_table.h"

namespace keyturn {
namespace {

using keyturn::testing::ScratchDirectory;
using namespace std::string_literals;

const std::string kTable = "en.lproj/Localizable.strings";

std::string xml(const std::string& root) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + root +
           "</plist>";
}

std::string largeTable(std::size_t bytes) {
    std::string table;
    table.reserve(bytes + 100);
    for (int i = 0; table.size() < bytes; ++i) {
        table += "\"filler." + std::to_string(i) + "\" = \"" + std::string(10000, 'x') + "\";\n";
    }
    return table + "\"log.k\" = \"found %@\";\n";
}

std::string nestedArrays(int levels) {
    std::string arrays;
    for (int i = 0; i < levels; ++i) {
        arrays += "<array>";
    }
    for (int i = 0; i < levels; ++i) {
        arrays += "</array>";
    }
    return arrays;
}

struct TableCase {
    const char* name;
    // The table's content; none puts a directory where the table should be.
    std::optional<std::string> content;
    std::vector<std::string> arguments;
    std::string expected;
};

class StringsTableFilesTest : public ::testing::Test {
protected:
    StringsTableFilesTest() {
        resetStringsTablesForTesting();
        platform.fileSystem = &files;
        platform.propertyLists = &propertyLists;
        platform.bundles.main.path = directory.path();
        platform.bundles.main.resources = directory.path();
        platform.install();
    }
    ~StringsTableFilesTest() override { resetStringsTablesForTesting(); }

    ScratchDirectory directory;
    platform::posix::PosixFileSystem files;
    platform::posix::PlistPropertyLists propertyLists;
    platform::fake::FakePlatform platform;
};

TEST_F(StringsTableFilesTest, EveryKindOfEnglishTableGivesTheLineTheRulesSay) {
    const TableCase cases[] = {
        {"strings syntax", "\"log.k\" = \"found %@\";", {"it"}, "found it"},
        {"XML dictionary",
         xml("<dict><key>log.k</key><string>found %@</string></dict>"),
         {"it"},
         "found it"},
        {"UTF-16 strings syntax",
         "\xFF\xFE\"\0l\0o\0g\0.\0k\0\"\0=\0\"\0\xE9\0\"\0;\0"s,
         {},
         "\xC3\xA9"},
        {"array root", xml("<array><string>log.k</string></array>"), {"it"}, "log.k"},
        {"number among strings",
         xml("<dict><key>log.k</key><string>found %@</string><key>n</key><integer>1</integer>"
             "</dict>"),
         {"it"},
         "log.k"},
        {"truncated", "\"log.k\" = \"found", {"it"}, "log.k"},
        {"invalid UTF-8", "\"log.k\" = \"found \xFF%@\";", {"it"}, "log.k"},
        {"empty file", "", {"it"}, "log.k"},
        {"key absent", "\"log.other\" = \"x\";", {}, "log.k"},
        {"directory instead of a file", std::nullopt, {"it"}, "log.k"},
        {"1 MB table", largeTable(1000 * 1000), {"it"}, "found it"},
        {"over 1 MiB", largeTable(1024 * 1024 + 1), {"it"}, "log.k"},
        {"NUL inside an XML string",
         xml("<dict><key>log.k</key><string>found\0 %@</string></dict>"s),
         {"it"},
         "log.k"},
        {"XML nested 40,000 deep",
         xml("<dict><key>log.k</key><string>found %@</string><key>x</key>" + nestedArrays(40000) +
             "</dict>"),
         {"it"},
         "log.k"},
        {"other conversions copied",
         "\"log.k\" = \"%s %n %d %*d %@%@%@ %%\";",
         {"a", "b"},
         "%s %n %d %*d ab %"},
        {"other conversions without arguments", "\"log.k\" = \"%s %n %@ %%\";", {}, "%s %n %@ %%"},
    };
    for (const TableCase& c : cases) {
        // Each case on its own: a file made right after another can share its identity.
        resetStringsTablesForTesting();
        std::filesystem::remove_all(directory.path("en.lproj"));
        if (c.content) {
            directory.write(kTable, *c.content);
        } else {
            directory.makeDirectory(kTable);
        }
        EXPECT_EQ(logTr("log.k", c.arguments), c.expected) << c.name;
    }
}

// A FIFO is never opened: opening it would wait for a writer that never comes.
TEST_F(StringsTableFilesTest, AFifoWhereTheTableShouldBeIsFoundButNeverOpened) {
    directory.makeDirectory("en.lproj");
    ASSERT_EQ(::mkfifo(directory.path(kTable).c_str(), 0600), 0);
    EXPECT_EQ(logTr("log.k", {"it"}), "log.k");
    EXPECT_EQ(localizationFileURL("en"), directory.path(kTable));
}

}  // namespace
}  // namespace keyturn
