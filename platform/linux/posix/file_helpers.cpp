#include "platform/linux/posix/file_helpers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace keyturn::platform::posix {

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, reporting the result (close can report a delayed write error).
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

// False, with error set, for anything but a regular file.
bool isRegular(const struct stat& status, int& error) {
    if (S_ISREG(status.st_mode)) {
        return true;
    }
    error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return false;
}

FileIdentity identityOf(const struct stat& status) {
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino), status.st_size,
                        status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

bool readAll(int fd, std::string& bytes) {
    char buffer[8192];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0) {
            return true;
        }
        if (count < 0 && errno != EINTR) {
            return false;
        }
        if (count > 0) {
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
        if (bytes.size() > kMaximumFileSize) {
            errno = EFBIG;
            return false;
        }
    }
}

bool writeAll(int fd, const std::string& content) {
    std::size_t written = 0;
    while (written < content.size()) {
        ssize_t count = ::write(fd, content.data() + written, content.size() - written);
        if (count < 0 && errno != EINTR) {
            return false;
        }
        written += count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    return true;
}

std::string parentDirectory(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Zero on success, else the errno value.
int syncDirectory(const std::string& directory) {
    Descriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.get() >= 0 && ::fsync(fd.get()) == 0 ? 0 : errno;
}

// Writes and flushes the temporary file; on failure errno tells why.
bool writeTemporary(int fd, const std::string& content, mode_t mode) {
    return ::fchmod(fd, mode) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
}

// The six characters mkostemp puts in place of XXXXXX.
bool isTemporarySuffix(std::string_view suffix) {
    return suffix.size() == 6 && std::all_of(suffix.begin(), suffix.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0;
           });
}

// The current time in UTC as 20240131T235959Z.
std::string utcTimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    char text[32] = "";
    if (::gmtime_r(&now, &parts) != nullptr) {
        std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    }
    return text;
}

// Renames from to to unless something is at to already (errno EEXIST then).
bool renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL) {
        return false;
    }
    // A file system that cannot rename without replacing: look first.
    struct stat status {};
    if (::lstat(to.c_str(), &status) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

std::string describeError(int error, const std::string& path) {
    return path + ": " + std::strerror(error);
}

std::optional<FileIdentity> currentIdentity(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return identityOf(status);
}

FileRead readRegularFile(const std::string& path) {
    FileRead read;
    struct stat status {};
    // Looked at before it is opened: opening a FIFO waits for a writer, and opening a device
    // can act on it. O_NONBLOCK keeps the open from waiting should the object change between.
    if (::stat(path.c_str(), &status) != 0) {
        read.error = errno;
        return read;
    }
    if (!isRegular(status, read.error)) {
        return read;
    }
    read.identity = identityOf(status);
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0) {
        read.error = errno;
        return read;
    }
    if (!isRegular(status, read.error)) {
        return read;
    }
    read.identity = identityOf(status);
    std::string bytes;
    if (static_cast<std::uint64_t>(status.st_size) > kMaximumFileSize) {
        read.error = EFBIG;
    } else if (!readAll(fd.get(), bytes)) {
        read.error = errno;
    } else {
        read.bytes = std::move(bytes);
    }
    return read;
}

std::string writeTarget(const std::string& path) {
    std::string target = path;
    // As many links as the kernel follows before it gives up.
    for (int link = 0; link < 40; ++link) {
        std::vector<char> buffer(PATH_MAX);
        ssize_t length = ::readlink(target.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return target;
        }
        if (static_cast<std::size_t>(length) == buffer.size()) {
            return path;
        }
        std::string next(buffer.data(), static_cast<std::size_t>(length));
        target = next.starts_with('/') ? next : parentDirectory(target) + "/" + next;
    }
    return path;
}

std::optional<std::string> makeDirectories(const std::string& path, mode_t mode) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) {
            return describeError(errno, prefix);
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return describeError(errno, path);
    }
    return S_ISDIR(status.st_mode) ? std::nullopt : std::optional(describeError(ENOTDIR, path));
}

std::optional<std::string> replaceFileAtomically(const std::string& path,
                                                 const std::string& content, mode_t mode) {
    const std::string target = writeTarget(path);
    std::string temporary = target + ".XXXXXX";
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        return describeError(errno, target);
    }
    if (!writeTemporary(fd.get(), content, mode) || !fd.close() ||
        ::rename(temporary.c_str(), target.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return describeError(error, target);
    }
    std::string directory = parentDirectory(target);
    if (int error = syncDirectory(directory)) {
        return describeError(error, directory);
    }
    return std::nullopt;
}

void removeLeftTemporaries(const std::string& path) {
    const std::string target = writeTarget(path);
    const std::string directory = parentDirectory(target);
    const std::string prefix = target.substr(target.find_last_of('/') + 1) + ".";
    std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(directory.c_str()), ::closedir);
    if (!entries) {
        return;
    }
    while (const dirent* entry = ::readdir(entries.get())) {
        std::string_view name = entry->d_name;
        if (name.starts_with(prefix) && isTemporarySuffix(name.substr(prefix.size()))) {
            ::unlink((directory + "/" + std::string(name)).c_str());
        }
    }
}

std::optional<std::string> keepAsCorrupt(const std::string& path) {
    const std::string target = writeTarget(path);
    const std::string kept = target + ".corrupt-" + utcTimeStamp();
    for (int copy = 1; copy < 1000; ++copy) {
        std::string name = copy == 1 ? kept : kept + "-" + std::to_string(copy);
        if (renameWithoutReplacing(target, name)) {
            return name;
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace keyturn::platform::posix
