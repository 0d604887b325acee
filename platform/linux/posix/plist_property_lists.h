#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/api/property_lists.h"

namespace keyturn::platform::posix {

// The string entries of an XML or binary property list whose root is a dictionary, and
// whether they were all of its entries.
struct DictionaryStrings {
    std::map<std::string, std::string> strings;
    bool onlyStrings = true;
};

// None when the bytes are not an XML or binary property list with a dictionary root.
std::optional<DictionaryStrings> decodeDictionaryStrings(const std::string& bytes);

// Property lists read with libplist.
class PlistPropertyLists : public PropertyLists {
public:
    std::optional<std::map<std::string, std::string>> decodeStringDictionary(
        const std::string& bytes) override;
};

}  // namespace keyturn::platform::posix
