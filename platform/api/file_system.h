#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace keyturn::platform {

// What identifies one version of a file on disk: a file replaced or rewritten in place gets
// another identity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // True when any file-system object (file or directory) exists at the path.
    virtual bool fileExists(const std::string& path) = 0;
    // The identity of a regular file, or none when there is no regular file at the path.
    virtual std::optional<FileIdentity> identity(const std::string& path) = 0;
    // The whole content of a regular file, or none when it cannot be read.
    virtual std::optional<std::string> readFile(const std::string& path) = 0;
    virtual std::string currentDirectoryPath() = 0;

    // Asks to be told of changes directly inside a directory (an entry created, written,
    // replaced or removed, or the directory itself moved away); false when it cannot be
    // watched (no such directory, or no watching here).
    virtual bool watchDirectory(const std::string& /*path*/) { return false; }
    // A count that grows each time a change inside a watched directory has been seen; none
    // when this file system watches nothing, so that nothing may be kept on its strength.
    virtual std::optional<std::uint64_t> changeCount() { return std::nullopt; }
};

}  // namespace keyturn::platform
