#include "platform/linux/posix/plist_nodes.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace keyturn::platform::posix {

PlistPtr parseDictionaryRoot(const std::string& bytes) {
    plist_t root = nullptr;
    if (!bytes.empty() && bytes.size() <= std::numeric_limits<std::uint32_t>::max()) {
        plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    }
    PlistPtr owned(root);
    if (!owned || plist_get_node_type(root) != PLIST_DICT) {
        return nullptr;
    }
    return owned;
}

std::string stringOfNode(plist_t node) {
    char* text = nullptr;
    plist_get_string_val(node, &text);
    std::string result = text != nullptr ? text : "";
    std::free(text);
    return result;
}

}  // namespace keyturn::platform::posix
