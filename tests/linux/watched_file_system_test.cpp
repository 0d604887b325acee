// Strings lookups on the real file system with its change notices: a kept table is used
// without looking at the disk until the event loop has read a notice, and a table replaced
// on disk (written anew, or another file renamed over it) is read at the lookup after that.

#include "platform/linux/loop/watched_file_system.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "platform/fake/fake_platform.h"
#include "scratch_directory.h"
#include "support/strings_table.h"

namespace keyturn {
namespace {

using keyturn::testing::ScratchDirectory;

class WatchedFileSystemTest : public ::testing::Test {
protected:
    WatchedFileSystemTest() {
        resetStringsTablesForTesting();
        platform.fileSystem = &files;
        platform.bundles.main.path = directory.path("App.app");
        platform.bundles.main.resources = directory.path("App.app/Contents/Resources");
        platform.process.argument0 = directory.path("App.app/Contents/MacOS/App");
        platform.install();
    }
    ~WatchedFileSystemTest() override { resetStringsTablesForTesting(); }

    // Runs the event loop until a change notice has been read, at most for two seconds.
    bool noticeRead(std::uint64_t before) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (files.changeCount() == before && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return files.changeCount() != before;
    }

    int argc_ = 1;
    char name_[16] = "watched_test";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication application_{argc_, argv_};
    ScratchDirectory directory;
    platform::loop::WatchedFileSystem files;
    platform::fake::FakePlatform platform;
};

TEST_F(WatchedFileSystemTest, AChangedTableIsReadAtTheLookupAfterTheNotice) {
    directory.write("App.app/Resources/en.lproj/Localizable.strings", "\"k\" = \"base\";");
    ASSERT_TRUE(files.changeCount().has_value()) << "inotify is there";
    EXPECT_EQ(localizedStringValue("k", "en"), "base");

    // A table appearing in an earlier place, in folders that did not exist yet.
    const std::string table = "App.app/Contents/Resources/en.lproj/Localizable.strings";
    std::uint64_t before = *files.changeCount();
    directory.write(table, "\"k\" = \"first\";");
    ASSERT_TRUE(noticeRead(before));
    EXPECT_EQ(localizedStringValue("k", "en"), "first");

    // Written anew in place, then replaced by a rename, as installers do.
    before = *files.changeCount();
    directory.write(table, "\"k\" = \"second\";");
    ASSERT_TRUE(noticeRead(before));
    EXPECT_EQ(localizedStringValue("k", "en"), "second");

    before = *files.changeCount();
    const std::string replacement = directory.write("replacement", "\"k\" = \"third\";");
    ASSERT_EQ(std::rename(replacement.c_str(), directory.path(table).c_str()), 0);
    ASSERT_TRUE(noticeRead(before));
    EXPECT_EQ(localizedStringValue("k", "en"), "third");
}

}  // namespace
}  // namespace keyturn
