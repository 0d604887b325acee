#pragma once

#include "platform/api/file_system.h"

namespace keyturn::platform::posix {

// The real file system. Identity and reads follow file_helpers: regular files only (anything
// else is never opened), and a file over 1 MiB counts as unreadable.
class PosixFileSystem : public FileSystem {
public:
    bool fileExists(const std::string& path) override;
    std::optional<FileIdentity> identity(const std::string& path) override;
    std::optional<std::string> readFile(const std::string& path) override;
    // The empty string when the working directory cannot be named (it was removed).
    std::string currentDirectoryPath() override;
};

}  // namespace keyturn::platform::posix
