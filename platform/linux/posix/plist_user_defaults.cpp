#include "platform/linux/posix/plist_user_defaults.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "platform/api/notices.h"
#include "platform/linux/posix/file_helpers.h"
#include "platform/linux/posix/plist_nodes.h"
#include "platform/linux/posix/settings_file_format.h"

namespace keyturn::platform::posix {

namespace {

// How often a file that does not parse is looked at again before a save gives up on it.
constexpr int kLooksAtAChangingFile = 10;

// Holds an exclusive lock on a directory while it lives, so two of our processes merging
// into the same file at once do not lose each other's changes. Best effort: without the
// lock the merge still happens, only not serialised.
class DirectoryLock {
public:
    explicit DirectoryLock(const std::string& directory)
        : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_EX);
        }
    }
    ~DirectoryLock() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    int fd_;
};

// Keeps a file we cannot read out of the way instead of overwriting it.
std::optional<std::string> keepAside(const std::string& path) {
    std::optional<std::string> kept = keepAsCorrupt(path);
    if (!kept) {
        return describeError(errno, path);
    }
    postNotice({"log.settingsKeptAside", {path, *kept}});
    return std::nullopt;
}

}  // namespace

void waitForAnotherWriter() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

PlistUserDefaults::PlistUserDefaults(const std::string& configHome, std::function<void()> settle)
    : directory_(configHome.empty() ? "" : configHome + "/OrvaneKeyturn"),
      path_(directory_.empty() ? "" : directory_ + "/defaults.plist"),
      settle_(std::move(settle)) {}

void PlistUserDefaults::refresh() {
    if (loaded_ && currentIdentity(path_) == storedIdentity_) {
        return;
    }
    loaded_ = true;
    // A file that cannot be read is remembered by its identity too, so it is not read again
    // at every lookup while it stays as it is.
    FileRead read = path_.empty() ? FileRead{} : readRegularFile(path_);
    storedIdentity_ = read.identity;
    if (PlistPtr dictionary = read.bytes ? parseDictionaryRoot(*read.bytes) : nullptr) {
        know(std::move(dictionary));
    }
}

void PlistUserDefaults::know(PlistPtr dictionary) {
    stored_ = settingsEntries(dictionary.get());
    known_ = std::move(dictionary);
}

PlistPtr PlistUserDefaults::copyOfKnown() const {
    return PlistPtr(known_ ? plist_copy(known_.get()) : plist_new_dict());
}

PlistPtr PlistUserDefaults::dictionaryToMergeInto(std::optional<std::string>& failure) {
    for (int look = 0; look < kLooksAtAChangingFile; ++look) {
        FileRead read = readRegularFile(path_);
        if (!read.identity && read.error == ENOENT) {
            return copyOfKnown();
        }
        if (PlistPtr dictionary = read.bytes ? parseDictionaryRoot(*read.bytes) : nullptr) {
            return dictionary;
        }
        // Another program may be writing the file in place right now: only a file that stays
        // as it is counts as unusable.
        settle_();
        if (currentIdentity(path_) == read.identity) {
            failure = keepAside(path_);
            return failure ? nullptr : copyOfKnown();
        }
    }
    failure = path_ + " is being changed by another program; the settings are saved later";
    return nullptr;
}

std::optional<std::string> PlistUserDefaults::mergeIntoFile() {
    if (directory_.empty()) {
        return "no settings folder: neither HOME nor the password database gives an absolute "
               "home directory";
    }
    if (auto failure = makeDirectories(directory_, 0700)) {
        return failure;
    }
    DirectoryLock lock(directory_);
    removeLeftTemporaries(path_);
    std::optional<std::string> failure;
    PlistPtr dictionary = dictionaryToMergeInto(failure);
    if (!dictionary) {
        return failure;
    }
    std::optional<std::string> xml = settingsWithChanges(dictionary.get(), pending_);
    if (!xml) {
        return path_ + ": the settings would be over " + std::to_string(kMaximumFileSize) +
               " bytes; nothing written";
    }
    std::optional<std::string> writeFailure = replaceFileAtomically(path_, *xml, 0600);
    if (!writeFailure) {
        know(std::move(dictionary));
    }
    return writeFailure;
}

std::optional<DefaultsValue> PlistUserDefaults::objectForKey(const std::string& key) {
    if (auto found = pending_.find(key); found != pending_.end()) {
        return found->second;
    }
    refresh();
    if (auto found = stored_.find(key); found != stored_.end()) {
        return found->second;
    }
    return std::nullopt;
}

void PlistUserDefaults::setObject(const std::string& value, const std::string& key) {
    pending_[key] = value;
}

void PlistUserDefaults::setBool(bool value, const std::string& key) {
    pending_[key] = value;
}

bool PlistUserDefaults::synchronize() {
    if (pending_.empty()) {
        return true;
    }
    if (std::optional<std::string> failure = mergeIntoFile()) {
        postNotice({"log.settingsSaveFailed", {*failure}});
        return false;
    }
    pending_.clear();
    loaded_ = false;
    return true;
}

}  // namespace keyturn::platform::posix
