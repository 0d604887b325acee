#include "support/strings_table.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "strings_fixture.h"
#include "support/app_language.h"

namespace keyturn::testing {
namespace {

const char* placeName(TablePlace place) {
    switch (place) {
        case TablePlace::besideBundle:
            return "besideBundle";
        case TablePlace::buildBundle:
            return "buildBundle";
        case TablePlace::mainResources:
            return "mainResources";
        case TablePlace::baseResources:
            return "baseResources";
    }
    return "";
}

struct PrecedenceCase {
    std::vector<TablePlace> present;
    std::optional<TablePlace> expected;
};

TEST(LocalizationFileURL, TakesTheFirstCandidateThatExists) {
    using enum TablePlace;
    const PrecedenceCase cases[] = {
        {{besideBundle, mainResources, baseResources}, besideBundle},
        {{buildBundle, mainResources, baseResources}, buildBundle},
        {{besideBundle, buildBundle}, besideBundle},
        {{mainResources, baseResources}, mainResources},
        {{baseResources}, baseResources},
        {{}, std::nullopt},
    };
    for (const PrecedenceCase& c : cases) {
        StringsInstallation installation;
        std::map<TablePlace, std::string> paths;
        for (TablePlace place : c.present) {
            paths[place] = installation.put(place, "de", entry("where", placeName(place)));
        }
        std::string label = c.expected ? placeName(*c.expected) : "none";
        std::optional<std::string> expectedPath;
        std::optional<std::string> expectedText;
        if (c.expected) {
            expectedPath = paths[*c.expected];
            expectedText = placeName(*c.expected);
        }
        EXPECT_EQ(localizationFileURL("de"), expectedPath) << label;
        EXPECT_EQ(localizedStringValue("where", "de"), expectedText) << label;
    }
}

struct BaseDirectoryCase {
    std::string currentDirectory;
    std::string firstArgument;
    std::string expectedTable;
};

TEST(LocalizationFileURL, BaseDirectoryIsThreeLevelsAboveTheStartedPath) {
    const std::string inApp = kAppPath + "/Resources/de.lproj/Localizable.strings";
    const BaseDirectoryCase cases[] = {
        {"/home/user", kAppPath + "/Contents/MacOS/Keyturn", inApp},
        {kAppPath + "/Contents", "MacOS/Keyturn", inApp},
        {kAppPath + "/Contents/MacOS", "./Keyturn", inApp},
        {"/tmp", "../opt/x/../Keyturn.app/Contents/./MacOS/Keyturn", inApp},
        {"/home/user", "/usr/bin/keyturn", "/Resources/de.lproj/Localizable.strings"},
    };
    for (const BaseDirectoryCase& c : cases) {
        StringsInstallation installation;
        installation.platform.bundles.main.resources.reset();
        installation.platform.files.currentDirectory = c.currentDirectory;
        installation.platform.process.argument0 = c.firstArgument;
        installation.platform.files.write(c.expectedTable, entry("k", "v"));
        EXPECT_EQ(localizationFileURL("de"), c.expectedTable)
            << c.currentDirectory << " " << c.firstArgument;
    }
}

class StringsTableTest : public ::testing::Test {
protected:
    ~StringsTableTest() override { currentLanguage = savedLanguage; }
    AppLanguage savedLanguage = currentLanguage;
    StringsInstallation installation;
    platform::fake::FakePlatform& platform = installation.platform;
};

TEST_F(StringsTableTest, ResourceBundleIsLocatedOncePerProcess) {
    installation.put(TablePlace::mainResources, "en", entry("k", "main"));
    EXPECT_EQ(localizedStringValue("k", "en"), "main");
    EXPECT_EQ(platform.bundles.bundleAtPathCalls, 2);

    // A bundle that appears later is not looked for again.
    installation.put(TablePlace::besideBundle, "en", entry("k", "bundle"));
    EXPECT_EQ(localizedStringValue("k", "en"), "main");
    EXPECT_EQ(localizationFileURL("fr"), std::nullopt);
    EXPECT_EQ(platform.bundles.bundleAtPathCalls, 2);

    resetStringsTablesForTesting();
    EXPECT_EQ(localizedStringValue("k", "en"), "bundle");
    EXPECT_EQ(platform.bundles.bundleAtPathCalls, 3);
}

TEST_F(StringsTableTest, CorruptFirstCandidateHidesTheGoodTableBehindIt) {
    std::string corrupt = installation.put(TablePlace::besideBundle, "de", "\"menu.quit\" = ");
    installation.put(TablePlace::mainResources, "de", entry("menu.quit", "Beenden"));
    installation.put(TablePlace::mainResources, "en", entry("menu.quit", "Quit"));

    EXPECT_EQ(localizationFileURL("de"), corrupt);
    EXPECT_EQ(localizedStringValue("menu.quit", "de"), std::nullopt);
    currentLanguage = AppLanguage::de;
    EXPECT_EQ(tr("menu.quit"), "Quit");
}

TEST_F(StringsTableTest, SameFileIsParsedOnceAndAReplacedOneAtTheNextLookup) {
    std::string path =
        installation.put(TablePlace::mainResources, "en", entry("a", "1") + entry("b", "2"));
    std::string corruptPath = installation.put(TablePlace::mainResources, "fr", "garbage");
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(localizedStringValue("a", "en"), "1");
        EXPECT_EQ(localizedStringValue("b", "en"), "2");
        EXPECT_EQ(localizedStringValue("a", "fr"), std::nullopt);
    }
    EXPECT_EQ(platform.files.reads, 2);

    platform.files.write(path, entry("a", "one"));
    EXPECT_EQ(localizedStringValue("a", "en"), "one");
    EXPECT_EQ(localizedStringValue("b", "en"), std::nullopt);
    platform.files.write(corruptPath, entry("a", "un"));
    EXPECT_EQ(localizedStringValue("a", "fr"), "un");
    EXPECT_EQ(platform.files.reads, 4);
}

TEST_F(StringsTableTest, TableAppearingInAnEarlierCandidateTakesOverAtTheNextLookup) {
    installation.put(TablePlace::baseResources, "en", entry("k", "base"));
    EXPECT_EQ(localizedStringValue("k", "en"), "base");
    installation.put(TablePlace::mainResources, "en", entry("k", "main"));
    EXPECT_EQ(localizedStringValue("k", "en"), "main");
}

// With change notices the disk is looked at only after a change was seen; a replaced table,
// and one appearing in an earlier candidate, take effect at the lookup right after.
TEST_F(StringsTableTest, WatchedTablesAreLookedAtAgainOnlyAfterAChange) {
    platform.files.watching = true;
    std::string path = installation.put(TablePlace::baseResources, "en", entry("k", "base"));
    EXPECT_EQ(localizedStringValue("k", "en"), "base");
    EXPECT_EQ(localizedStringValue("k", "fr"), std::nullopt) << "no French table";
    const int looks = platform.files.looks;
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(localizedStringValue("k", "en"), "base");
        EXPECT_EQ(localizedStringValue("missing", "en"), std::nullopt);
        EXPECT_EQ(localizedStringValue("k", "fr"), std::nullopt);
    }
    EXPECT_EQ(platform.files.looks, looks) << "no look at the disk while nothing changed";
    EXPECT_EQ(platform.files.reads, 1);

    platform.files.write(path, entry("k", "replaced"));
    EXPECT_EQ(localizedStringValue("k", "en"), "replaced");
    installation.put(TablePlace::mainResources, "en", entry("k", "main"));
    EXPECT_EQ(localizedStringValue("k", "en"), "main");
    installation.put(TablePlace::mainResources, "fr", entry("k", "principal"));
    EXPECT_EQ(localizedStringValue("k", "fr"), "principal");
}

// Decodes one canned property list and counts what it was asked.
class CannedPropertyLists : public platform::PropertyLists {
public:
    std::optional<std::map<std::string, std::string>> decodeStringDictionary(
        const std::string& bytes) override {
        ++calls;
        if (bytes == kPropertyList) {
            return std::map<std::string, std::string>{{"k", "from property list"}};
        }
        return std::nullopt;
    }
    static constexpr const char* kPropertyList = "<plist><dict>...</dict></plist>";
    int calls = 0;
};

TEST_F(StringsTableTest, PropertyListsDecodeOnlyWhatTheStringsSyntaxCannotRead) {
    installation.put(TablePlace::mainResources, "en", CannedPropertyLists::kPropertyList);
    installation.put(TablePlace::mainResources, "de", entry("k", "strings"));
    EXPECT_EQ(localizedStringValue("k", "en"), std::nullopt) << "no decoder installed";

    CannedPropertyLists propertyLists;
    platform.propertyLists = &propertyLists;
    platform.install();
    resetStringsTablesForTesting();
    EXPECT_EQ(localizedStringValue("k", "en"), "from property list");
    EXPECT_EQ(localizedStringValue("k", "de"), "strings");
    EXPECT_EQ(propertyLists.calls, 1);
}

}  // namespace
}  // namespace keyturn::testing
