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

// A stored value of a kind the program never writes or reads (an array, a dictionary, data):
// it is there, but it has no text, no number, and reads false as a Boolean.
struct StoredOther {
    bool operator==(const StoredOther&) const = default;
};

// One stored value of any kind the store keeps.
using DefaultsValue =
    std::variant<std::string, bool, std::int64_t, double, StoredDate, StoredOther>;

// The per-user settings database. A store keeps typed values; how they read as text and as
// Booleans is the same for every store (platform/api/stored_values.h).
class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    // The stored string (a stored number comes back as its decimal text), or none when
    // nothing is stored or the value is of another kind.
    std::optional<std::string> stringForKey(const std::string& key);
    // The stored value of any kind, or none when nothing is stored.
    virtual std::optional<DefaultsValue> objectForKey(const std::string& key) = 0;
    // The stored value read as a Boolean (storedBool); false when nothing is stored.
    bool boolForKey(const std::string& key);
    virtual void setObject(const std::string& value, const std::string& key) = 0;
    virtual void setBool(bool value, const std::string& key) = 0;
    // Flushes pending writes to persistent storage; true when that succeeded.
    virtual bool synchronize() = 0;
};

}  // namespace keyturn::platform
