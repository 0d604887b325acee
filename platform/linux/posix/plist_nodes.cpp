/*
 * Lets libplist parse only bytes that pass plistWithinLimits, and returns the tree as an owning
 * pointer only when its root is a dictionary.
 */
#include "platform/linux/posix/plist_nodes.h"

#include <cstdint>
#include <limits>

#include "platform/linux/posix/plist_limits.h"

namespace keyturn::platform::posix {

PlistPtr parseDictionaryRoot(const std::string& bytes) {
    plist_t root = nullptr;
    // libplist takes a 32-bit length, so a larger size would be cut short by the cast.
    if (!bytes.empty() && bytes.size() <= std::numeric_limits<std::uint32_t>::max() &&
        plistWithinLimits(bytes)) {
        plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    }
    // Owned before the type check, so a root of another type is freed on return.
    PlistPtr owned(root);
    if (!owned || plist_get_node_type(root) != PLIST_DICT) {
        return nullptr;
    }
    return owned;
}

std::string stringOfNode(plist_t node) {
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return text != nullptr ? std::string(text, length) : std::string();
}

}  // namespace keyturn::platform::posix
