/*
 * Tests existence, identity and content of file system objects as the file access layer reports
 * them. One table sends every kind of object through the same three questions; the other tests
 * cover the size limit, changes of identity and the working directory. Links are followed, and
 * only regular files have an identity or content.
 */
#include "platform/linux/posix/posix_file_system.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "scratch_directory.h"

namespace keyturn::platform::posix {
namespace {

using keyturn::testing::ScratchDirectory;

struct ObjectCase {
    const char* name;
    std::string path;
    bool exists;
    bool hasIdentity;
    // An empty file gives an empty string; no value means that the object could not be read.
    std::optional<std::string> content;
};

TEST(PosixFileSystem, AnswersForEachKindOfObject) {
    ScratchDirectory directory;
    std::string file = directory.write("table.strings", "\"a\" = \"1\";");
    std::string empty = directory.write("empty", "");
    std::string folder = directory.makeDirectory("en.lproj");
    std::filesystem::path dangling = directory.path("dangling");
    // The target is not created, so a check that follows the link must report the object as
    // missing.
    std::filesystem::create_symlink(directory.path("nowhere"), dangling);
    std::filesystem::path linked = directory.path("linked");
    std::filesystem::create_symlink(file, linked);
    std::string fifo = directory.path("fifo");
    // Without a writer, a blocking open of the FIFO would hang the test, and reading /dev/zero
    // would find no end.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const ObjectCase cases[] = {
        {"regular file", file, true, true, "\"a\" = \"1\";"},
        {"empty file", empty, true, true, ""},
        {"directory", folder, true, false, std::nullopt},
        {"missing", directory.path("missing"), false, false, std::nullopt},
        {"dangling link", dangling.string(), false, false, std::nullopt},
        {"link to a file", linked.string(), true, true, "\"a\" = \"1\";"},
        {"FIFO, never opened", fifo, true, false, std::nullopt},
        {"device, never opened", "/dev/zero", true, false, std::nullopt},
    };
    PosixFileSystem files;
    for (const ObjectCase& c : cases) {
        EXPECT_EQ(files.fileExists(c.path), c.exists) << c.name;
        EXPECT_EQ(files.identity(c.path).has_value(), c.hasIdentity) << c.name;
        EXPECT_EQ(files.readFile(c.path), c.content) << c.name;
    }
}

TEST(PosixFileSystem, FilesOver1MiBAreUnreadable) {
    ScratchDirectory directory;
    std::string large = directory.write("large", "");
    PosixFileSystem files;
    std::filesystem::resize_file(large, 1024 * 1024);
    // Exactly 1 MiB is still allowed; one byte more is not. Growing the file by resizing fills it
    // with zero bytes.
    EXPECT_EQ(files.readFile(large), std::string(1024 * 1024, '\0'));
    std::filesystem::resize_file(large, 1024 * 1024 + 1);
    // Too large to read, it is still a regular file and keeps an identity.
    EXPECT_TRUE(files.identity(large).has_value());
    EXPECT_EQ(files.readFile(large), std::nullopt);
}

TEST(PosixFileSystem, IdentityChangesWhenTheFileIsReplacedOrRewritten) {
    ScratchDirectory directory;
    PosixFileSystem files;
    std::string path = directory.write("table", "one");
    std::optional<FileIdentity> first = files.identity(path);
    EXPECT_EQ(files.identity(path), first);

    std::string other = directory.write("other", "two");
    // Both files hold three bytes, so the size cannot tell them apart and something else in the
    // identity must.
    std::filesystem::rename(other, path);
    std::optional<FileIdentity> replaced = files.identity(path);
    EXPECT_NE(replaced, first);

    // Five bytes after three: the size differs even if both writes get the same time.
    directory.write("table", "three");
    EXPECT_NE(files.identity(path), replaced);
}

TEST(PosixFileSystem, CurrentDirectoryIsTheProcessWorkingDirectory) {
    PosixFileSystem files;
    EXPECT_EQ(files.currentDirectoryPath(), std::filesystem::current_path().string());
}

}  // namespace
}  // namespace keyturn::platform::posix
