#include "platform/api/user_defaults.h"

#include "platform/api/stored_values.h"

namespace keyturn::platform {

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) {
    const std::optional<DefaultsValue> value = objectForKey(key);
    return value ? storedText(*value) : std::nullopt;
}

bool UserDefaults::boolForKey(const std::string& key) {
    const std::optional<DefaultsValue> value = objectForKey(key);
    return value && storedBool(*value);
}

}  // namespace keyturn::platform
