#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace keyturn::platform {

// A stored date, kept as seconds since the Unix epoch.
struct StoredDate {
    double secondsSinceEpoch = 0;
    bool operator==(const StoredDate&) const = default;
};

// One stored value of any kind the store keeps.
using DefaultsValue = std::variant<std::string, bool, std::int64_t, double, StoredDate>;

// The per-user settings database.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    // The stored string (a stored number comes back as its decimal text), or none when
    // nothing is stored or the value is of another kind.
    virtual std::optional<std::string> stringForKey(const std::string& key) = 0;
    // The stored value of any kind, or none when nothing is stored.
    virtual std::optional<DefaultsValue> objectForKey(const std::string& key) = 0;
    // The stored value read as a Boolean: a Boolean as stored, a number true when non-zero, a
    // string true when it is YES, true or a non-zero number (any letter case), else false.
    virtual bool boolForKey(const std::string& key) = 0;
    virtual void setObject(const std::string& value, const std::string& key) = 0;
    virtual void setBool(bool value, const std::string& key) = 0;
    // Flushes pending writes to persistent storage; true when that succeeded.
    virtual bool synchronize() = 0;
};

}  // namespace keyturn::platform
