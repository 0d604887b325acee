#include "platform/linux/posix/plist_user_defaults.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <plist/plist.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/linux/posix/file_helpers.h"
#include "platform/linux/posix/plist_nodes.h"

namespace keyturn::platform::posix {

namespace {

// Property-list dates count from 2001-01-01; stored dates from the Unix epoch.
constexpr double referenceDateSinceEpoch = 978307200;

// The value of a node of a kind the store hands out; none for arrays, dictionaries and data.
std::optional<DefaultsValue> valueOfNode(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_STRING:
            return stringOfNode(node);
        case PLIST_BOOLEAN: {
            std::uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return value != 0;
        }
        case PLIST_UINT: {
            // Negative integers are kept in the same 64 bits.
            std::uint64_t value = 0;
            plist_get_uint_val(node, &value);
            return static_cast<std::int64_t>(value);
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return value;
        }
        case PLIST_DATE: {
            std::int32_t seconds = 0;
            std::int32_t microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            return StoredDate{referenceDateSinceEpoch + seconds + microseconds / 1e6};
        }
        default:
            return std::nullopt;
    }
}

std::map<std::string, DefaultsValue> entriesOf(plist_t dictionary) {
    std::map<std::string, DefaultsValue> entries;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary, &iterator);
    for (;;) {
        char* key = nullptr;
        plist_t node = nullptr;
        plist_dict_next_item(dictionary, iterator, &key, &node);
        if (key == nullptr) {
            break;
        }
        if (auto value = valueOfNode(node)) {
            entries.emplace(key, std::move(*value));
        }
        std::free(key);
    }
    std::free(iterator);
    return entries;
}

// Only strings and Booleans are ever set.
plist_t nodeOfValue(const DefaultsValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return plist_new_string(text->c_str());
    }
    return plist_new_bool(std::get<bool>(value) ? 1 : 0);
}

std::string xmlOf(plist_t dictionary) {
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(dictionary, &xml, &length);
    std::string result(xml, length);
    plist_to_xml_free(xml);
    return result;
}

void reportOnStandardError(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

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
std::optional<std::string> moveAside(const std::string& path) {
    std::string kept = path + ".corrupt";
    if (::rename(path.c_str(), kept.c_str()) != 0) {
        return describeError(errno, path);
    }
    reportOnStandardError("Orvane Keyturn: " + path +
                          " is not a readable property list; kept it as " + kept +
                          " and started from empty settings");
    return std::nullopt;
}

// The file's dictionary as it is now: a new one when there is no file, and also when the
// file is unusable, which is then moved aside. None when that move failed (failure set).
PlistPtr currentDictionary(const std::string& path, std::optional<std::string>& failure) {
    int error = 0;
    std::optional<FileVersion> current = readFileVersion(path, error);
    PlistPtr dictionary = current ? parseDictionaryRoot(current->bytes) : nullptr;
    if (dictionary || (error != ENOENT && (failure = moveAside(path)))) {
        return dictionary;
    }
    return PlistPtr(plist_new_dict());
}

// Writes the changes over the file's current entries. None on success, else the failure.
std::optional<std::string> mergeIntoFile(const std::string& directory, const std::string& path,
                                         const std::map<std::string, DefaultsValue>& changes) {
    if (auto failure = makeDirectories(directory, 0700)) {
        return failure;
    }
    DirectoryLock lock(directory);
    std::optional<std::string> failure;
    PlistPtr dictionary = currentDictionary(path, failure);
    if (!dictionary) {
        return failure;
    }
    for (const auto& [key, value] : changes) {
        plist_dict_set_item(dictionary.get(), key.c_str(), nodeOfValue(value));
    }
    return replaceFileAtomically(path, xmlOf(dictionary.get()), 0600);
}

}  // namespace

PlistUserDefaults::PlistUserDefaults(const std::string& configHome)
    : directory_(configHome + "/OrvaneKeyturn"), path_(directory_ + "/defaults.plist") {}

void PlistUserDefaults::refresh() {
    std::optional<FileIdentity> identity = currentIdentity(path_);
    if (loaded_ && identity == storedIdentity_) {
        return;
    }
    loaded_ = true;
    int error = 0;
    std::optional<FileVersion> current = readFileVersion(path_, error);
    storedIdentity_ = current ? std::optional(current->identity) : std::nullopt;
    PlistPtr dictionary = current ? parseDictionaryRoot(current->bytes) : nullptr;
    stored_ = dictionary ? entriesOf(dictionary.get()) : std::map<std::string, DefaultsValue>{};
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
    if (std::optional<std::string> failure = mergeIntoFile(directory_, path_, pending_)) {
        reportOnStandardError("Orvane Keyturn: could not save the settings: " + *failure);
        return false;
    }
    pending_.clear();
    loaded_ = false;
    return true;
}

}  // namespace keyturn::platform::posix
