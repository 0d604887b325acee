#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>

#include "platform/linux/input_sources/gnome/shell_extension.h"
#include "scratch_directory.h"

namespace keyturn::platform::input_sources::gnome {
namespace {

using keyturn::testing::ScratchDirectory;

const std::string kUuid = kExtensionUuid;

// The names in a folder, hidden ones included; empty when there is no folder.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

mode_t permissionsOf(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

class GnomeExtensionFolderTest : public ::testing::Test {
protected:
    std::string shipped() const { return directory.path("shipped/" + kUuid); }
    std::string extensions() const { return directory.path("data/gnome-shell/extensions"); }
    std::string installed(const std::string& file = "") const {
        return "data/gnome-shell/extensions/" + kUuid + (file.empty() ? "" : "/" + file);
    }
    void ship(const std::string& file) const {
        directory.write("shipped/" + kUuid + "/" + file, file + " of 43");
    }

    ScratchDirectory directory;
};

TEST_F(GnomeExtensionFolderTest, InstallsBothFilesWhereTheShellLooksReplacingAnUnfinishedFolder) {
    // Nothing there yet; an empty folder and one with a file but no metadata, as an install
    // that stopped half way left them.
    ship("metadata.json");
    ship("extension.js");
    for (const std::string leftOver : {"nothing", "an empty folder", "extension.js only"}) {
        SCOPED_TRACE(leftOver);
        std::filesystem::remove_all(directory.path("data"));
        if (leftOver == "an empty folder") {
            directory.makeDirectory(installed());
        } else if (leftOver == "extension.js only") {
            directory.write(installed("extension.js"), "old");
        }

        EXPECT_EQ(installExtensionFolder(shipped(), extensions()), std::nullopt);

        EXPECT_EQ(namesIn(extensions()), std::set<std::string>{kUuid});
        EXPECT_EQ(namesIn(directory.path(installed())),
                  (std::set<std::string>{"metadata.json", "extension.js"}));
        EXPECT_EQ(directory.read(installed("extension.js")), "extension.js of 43");
        EXPECT_EQ(permissionsOf(directory.path(installed())), 0755u);
        EXPECT_EQ(permissionsOf(directory.path(installed("metadata.json"))), 0644u);
    }
}

TEST_F(GnomeExtensionFolderTest, AFailureLeavesNoFolderBehind) {
    struct Case {
        const char* name;
        bool shipMetadata;
        bool shipScript;
        bool fileInPlaceOfExtensions;
        const char* namedInFailure;
    };
    const Case cases[] = {
        {"nothing shipped", false, false, false, "metadata.json"},
        {"the script missing after the metadata was copied", true, false, false, "extension.js"},
        {"a file where the extensions folder belongs", true, true, true, "extensions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(directory.path("shipped"));
        std::filesystem::remove_all(directory.path("data"));
        if (c.shipMetadata) {
            ship("metadata.json");
        }
        if (c.shipScript) {
            ship("extension.js");
        }
        if (c.fileInPlaceOfExtensions) {
            directory.write("data/gnome-shell/extensions", "not a folder");
        }

        const auto failed = installExtensionFolder(shipped(), extensions());

        ASSERT_TRUE(failed);
        EXPECT_NE(failed->find(c.namedInFailure), std::string::npos) << *failed;
        EXPECT_EQ(namesIn(extensions()), std::set<std::string>{});
    }
}

}  // namespace
}  // namespace keyturn::platform::input_sources::gnome
