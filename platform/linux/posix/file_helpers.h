#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>

#include "platform/api/file_system.h"

namespace keyturn::platform::posix {

// A failure as users read it: the path, then the system's error text.
std::string describeError(int error, const std::string& path);

// Settings, strings tables and desktop entries take a few kilobytes; a file over this size
// is not one of ours and is not read.
constexpr std::size_t kMaximumFileSize = 1024 * 1024;

// What one read of a file found: the identity of the version looked at (none when no regular
// file is there) and its bytes (none when they could not be read; error holds the errno value,
// ENOENT when there is no file, EFBIG when it is over kMaximumFileSize, EINVAL or EISDIR when
// the object there is not a regular file).
struct FileRead {
    std::optional<FileIdentity> identity;
    std::optional<std::string> bytes;
    int error = 0;
};

// The identity of the regular file at path now, or none when there is none.
std::optional<FileIdentity> currentIdentity(const std::string& path);

// Reads a whole regular file, following symbolic links. Never opens anything else, so a FIFO
// or a device in the file's place cannot block or disturb the caller.
FileRead readRegularFile(const std::string& path);

// The path a write to path lands on: the final target when path is a symbolic link (the
// link's own path when it is not one, or when the links do not end).
std::string writeTarget(const std::string& path);

// Creates the directory and its missing parents with the mode. None on success, else the
// failure's description.
std::optional<std::string> makeDirectories(const std::string& path, mode_t mode);

// Replaces the file at path with content so that no reader ever sees half of it: a temporary
// file beside it (path.XXXXXX), written and flushed to disk, renamed over the file, then the
// directory flushed. When path is a symbolic link its target is replaced, in the target's own
// directory, and the link stays. None on success, else the failure's description.
std::optional<std::string> replaceFileAtomically(const std::string& path,
                                                 const std::string& content, mode_t mode);

// Removes the temporary files that replaceFileAtomically left beside path's target when it was
// stopped before its rename. Only for a caller that holds off every other writer of path.
void removeLeftTemporaries(const std::string& path);

// Renames the file at path's target to target.corrupt-<UTC time stamp>, never over an
// earlier copy (a number is added when the name is taken). The new name, or none with errno set.
std::optional<std::string> keepAsCorrupt(const std::string& path);

}  // namespace keyturn::platform::posix
