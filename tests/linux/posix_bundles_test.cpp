/*
 * Checks how an executable path is matched to an app bundle, and how resources and Info.plist
 * strings are then found in it. The fixture tests lay out small directory trees in a scratch
 * directory and compare the paths the bundle objects answer with. A path that does not fit the app
 * layout must fall back to the plain directory of the executable. One test works without the
 * fixture and opens the bundle made by the build.
 */
#include "platform/linux/posix/posix_bundles.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

#include "scratch_directory.h"

namespace keyturn::platform::posix {
namespace {

using keyturn::testing::ScratchDirectory;

// Holds one string, one integer and one array, because only the string may be returned: the 7 must
// not turn into text.
const std::string kInfoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>CFBundleShortVersionString</key><string>1.0</string>
  <key>CFBundleVersion</key><integer>7</integer>
  <key>CFBundleDocumentTypes</key><array><string>x</string></array>
</dict></plist>)";

class PosixBundlesTest : public ::testing::Test {
protected:
    std::string at(const std::string& relative) const { return directory.path(relative); }
    ScratchDirectory directory;
};

// Neither the MacOS folder nor the executable is created, so the detour in the path has to be
// resolved from its text, without asking the file system.
TEST_F(PosixBundlesTest, ExecutableInsideAnAppBundleBelongsToTheApp) {
    directory.write("X.app/Contents/Info.plist", kInfoPlist);
    directory.write("X.app/Contents/Resources/AppIcon.icns", "icon");
    directory.write("X.app/Contents/Resources/de.lproj/Localizable.strings", "");
    // The path as a shell might pass it, with a detour.
    PosixBundles bundles(at("X.app/Contents/MacOS/../MacOS/./Name"));
    // A reference into bundles, which has to outlive it, whereas bundleAtPath hands over an object
    // of its own.
    Bundle& main = bundles.mainBundle();

    EXPECT_EQ(main.bundlePath(), at("X.app"));
    EXPECT_EQ(main.resourcePath(), at("X.app/Contents/Resources"));
    EXPECT_EQ(main.pathForResource("AppIcon", "icns", ""),
              at("X.app/Contents/Resources/AppIcon.icns"));
    EXPECT_EQ(main.pathForResource("Localizable", "strings", "de.lproj"),
              at("X.app/Contents/Resources/de.lproj/Localizable.strings"));
    // There is no fr.lproj folder, and the lookup must not fall back to the table that exists in
    // de.lproj.
    EXPECT_EQ(main.pathForResource("Localizable", "strings", "fr.lproj"), std::nullopt);
    EXPECT_EQ(main.infoDictionaryString("CFBundleShortVersionString"), "1.0");
    EXPECT_EQ(main.infoDictionaryString("CFBundleVersion"), std::nullopt) << "not a string";
    EXPECT_EQ(main.infoDictionaryString("CFBundleDocumentTypes"), std::nullopt);
    EXPECT_EQ(main.infoDictionaryString("Missing"), std::nullopt);
}

// The version the About window shows comes from the bundle the build made, and is the one
// --version prints.
TEST(PosixBundlesOfTheBuild, TheBundleCarriesTheVersionTheProgramPrints) {
    // The macro has to be a string literal to join with the path. The bundle must already be built
    // when this test runs.
    PosixBundles bundles(KEYTURN_BINARY_DIR "/OrvaneKeyturn.app/Contents/MacOS/OrvaneKeyturn");
    for (const char* key : {"CFBundleShortVersionString", "CFBundleVersion"}) {
        EXPECT_EQ(bundles.mainBundle().infoDictionaryString(key), KEYTURN_VERSION) << key;
    }
}

TEST_F(PosixBundlesTest, BareExecutableStandsForItsDirectoryWithoutResources) {
    // Each path lacks a piece of the layout X.app/Contents/MacOS/Name: the first has none of it,
    // the second no .app folder and the third no Contents.
    for (const char* executable : {"bin/keyturn", "Contents/MacOS/Name", "Y.app/MacOS/Name"}) {
        // An icon beside the executable must not be taken for a resource.
        directory.write((std::filesystem::path(executable).parent_path() / "AppIcon.icns").string(),
                        "icon");
        PosixBundles bundles(at(executable));
        Bundle& main = bundles.mainBundle();
        // For bin/keyturn this is the bin folder itself, so there is still a bundle path although
        // there are no resources.
        EXPECT_EQ(main.bundlePath(), std::filesystem::path(at(executable)).parent_path().string())
            << executable;
        EXPECT_EQ(main.resourcePath(), std::nullopt) << executable;
        EXPECT_EQ(main.pathForResource("AppIcon", "icns", ""), std::nullopt) << executable;
        EXPECT_EQ(main.infoDictionaryString("CFBundleShortVersionString"), std::nullopt);
    }
}

struct BundleCase {
    const char* name;
    std::string path;
    // Empty means that bundleAtPath must return null for the path.
    std::optional<std::string> resources;
};

TEST_F(PosixBundlesTest, BundleAtPathNeedsADirectory) {
    directory.write("Flat.bundle/en.lproj/Localizable.strings", "");
    directory.write("Deep.bundle/Contents/Resources/en.lproj/Localizable.strings", "");
    directory.write("Deep.bundle/Contents/Info.plist", kInfoPlist);
    directory.write("File.bundle", "not a directory");
    // A flat bundle is its own resource folder, while one with Contents/Resources answers with
    // that subfolder. The trailing separator must be gone from the answer.
    const BundleCase cases[] = {
        {"flat bundle", at("Flat.bundle"), at("Flat.bundle")},
        {"trailing separator", at("Flat.bundle/"), at("Flat.bundle")},
        {"bundle with Contents/Resources", at("Deep.bundle"), at("Deep.bundle/Contents/Resources")},
        {"missing", at("Missing.bundle"), std::nullopt},
        {"file", at("File.bundle"), std::nullopt},
    };
    PosixBundles bundles(at("bin/keyturn"));
    for (const BundleCase& c : cases) {
        std::unique_ptr<Bundle> bundle = bundles.bundleAtPath(c.path);
        // Checks both directions, a bundle where one is expected and null where not, and stops
        // before a wrong null could be used.
        ASSERT_EQ(bundle != nullptr, c.resources.has_value()) << c.name;
        if (bundle) {
            EXPECT_EQ(bundle->resourcePath(), c.resources) << c.name;
            EXPECT_EQ(bundle->pathForResource("Localizable", "strings", "en.lproj"),
                      *c.resources + "/en.lproj/Localizable.strings")
                << c.name;
        }
    }
    // Info.plist lies in Contents, beside the Resources folder and not inside it, so it is looked
    // up separately from the resources.
    EXPECT_EQ(
        bundles.bundleAtPath(at("Deep.bundle"))->infoDictionaryString("CFBundleShortVersionString"),
        "1.0");
}

}  // namespace
}  // namespace keyturn::platform::posix
