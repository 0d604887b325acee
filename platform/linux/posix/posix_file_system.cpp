/*
 * Answers file queries straight from the system or through file_helpers, and keeps no state
 * between calls.
 */
#include "platform/linux/posix/posix_file_system.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/linux/posix/file_helpers.h"

namespace keyturn::platform::posix {

bool PosixFileSystem::fileExists(const std::string& path) {
    struct stat status {};
    // stat follows symbolic links, so a dangling link does not exist here, while a directory does.
    return ::stat(path.c_str(), &status) == 0;
}

std::optional<FileIdentity> PosixFileSystem::identity(const std::string& path) {
    return currentIdentity(path);
}

std::optional<std::string> PosixFileSystem::readFile(const std::string& path) {
    return readRegularFile(path).bytes;
}

std::string PosixFileSystem::currentDirectoryPath() {
    std::vector<char> buffer(256);
    // ERANGE means the path did not fit: the buffer grows from 256 to 512, 1024 and so on until it
    // does.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace keyturn::platform::posix
