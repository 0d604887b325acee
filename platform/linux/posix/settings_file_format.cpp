#include "platform/linux/posix/settings_file_format.h"

#include <cstdint>
#include <cstdlib>

#include "platform/linux/posix/file_helpers.h"
#include "platform/linux/posix/plist_nodes.h"

namespace keyturn::platform::posix {

namespace {

// Property-list dates count from 2001-01-01; stored dates from the Unix epoch.
constexpr double referenceDateSinceEpoch = 978307200;

DefaultsValue valueOfNode(plist_t node) {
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
            return StoredOther{};
    }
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
    std::string result(xml != nullptr ? xml : "", xml != nullptr ? length : 0);
    plist_to_xml_free(xml);
    return result;
}

}  // namespace

SettingsEntries settingsEntries(plist_t dictionary) {
    SettingsEntries entries;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary, &iterator);
    for (;;) {
        char* key = nullptr;
        plist_t node = nullptr;
        plist_dict_next_item(dictionary, iterator, &key, &node);
        if (key == nullptr) {
            break;
        }
        entries.emplace(key, valueOfNode(node));
        std::free(key);
    }
    std::free(iterator);
    return entries;
}

std::optional<std::string> settingsWithChanges(plist_t dictionary, const SettingsEntries& changes) {
    for (const auto& [key, value] : changes) {
        plist_dict_set_item(dictionary, key.c_str(), nodeOfValue(value));
    }
    std::string xml = xmlOf(dictionary);
    if (xml.size() > kMaximumFileSize) {
        return std::nullopt;
    }
    return xml;
}

}  // namespace keyturn::platform::posix
