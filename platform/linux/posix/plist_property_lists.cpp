/*
 * Turns property-list bytes into a string map in one walk over the root dictionary that
 * parseDictionaryRoot returns. decodeDictionaryStrings keeps the string entries and records in
 * onlyStrings whether it passed over others; decodeStringDictionary builds on it and refuses a
 * dictionary with mixed entries.
 */
#include "platform/linux/posix/plist_property_lists.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <plist/plist.h>
#include <utility>

#include "platform/linux/posix/plist_nodes.h"

namespace keyturn::platform::posix {

namespace {

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};
using CString = std::unique_ptr<char, FreeDeleter>;

std::optional<std::string> stringValue(plist_t node) {
    if (plist_get_node_type(node) != PLIST_STRING) {
        return std::nullopt;
    }
    return stringOfNode(node);
}

}  // namespace

std::optional<DictionaryStrings> decodeDictionaryStrings(const std::string& bytes) {
    PlistPtr root = parseDictionaryRoot(bytes);
    if (!root) {
        return std::nullopt;
    }
    DictionaryStrings result;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(root.get(), &iterator);
    // The iterator is a plain heap block that the caller must release with free, whichever way the
    // loop is left.
    std::unique_ptr<void, FreeDeleter> ownedIterator(iterator);
    while (true) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(root.get(), iterator, &key, &value);
        // libplist allocates a new key for each entry, while the value still belongs to root and
        // must not be freed here.
        CString ownedKey(key);
        // A null value marks the end of the dictionary; an empty one ends here at once, with
        // onlyStrings still true.
        if (value == nullptr) {
            return result;
        }
        std::optional<std::string> text = stringValue(value);
        if (!text || !ownedKey) {
            result.onlyStrings = false;
            continue;
        }
        result.strings.insert_or_assign(ownedKey.get(), std::move(*text));
    }
}

std::optional<std::map<std::string, std::string>> PlistPropertyLists::decodeStringDictionary(
    const std::string& bytes) {
    std::optional<DictionaryStrings> decoded = decodeDictionaryStrings(bytes);
    if (!decoded || !decoded->onlyStrings) {
        return std::nullopt;
    }
    return std::move(decoded->strings);
}

}  // namespace keyturn::platform::posix
