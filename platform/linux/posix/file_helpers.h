#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

#include "platform/api/file_system.h"

namespace keyturn::platform::posix {

// A failure as users read it: the path, then the system's error text.
std::string describeError(int error, const std::string& path);

// A regular file's content with the identity of the very version that was read.
struct FileVersion {
    std::string bytes;
    FileIdentity identity;
};

// The identity of the regular file at path now, or none when there is none.
std::optional<FileIdentity> currentIdentity(const std::string& path);

// Reads a whole regular file. On failure sets error to the errno value (ENOENT when there is
// no file) and returns none.
std::optional<FileVersion> readFileVersion(const std::string& path, int& error);

// Creates the directory and its missing parents with the mode. None on success, else the
// failure's description.
std::optional<std::string> makeDirectories(const std::string& path, mode_t mode);

// Replaces the file at path with content so that no reader ever sees half of it: a temporary
// file in the same directory, written and flushed to disk, renamed over the file, then the
// directory flushed. None on success, else the failure's description.
std::optional<std::string> replaceFileAtomically(const std::string& path,
                                                 const std::string& content, mode_t mode);

}  // namespace keyturn::platform::posix
