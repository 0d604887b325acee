#pragma once

#include <map>
#include <optional>
#include <string>

namespace keyturn::platform {

// Decoding of XML and binary property lists (the text strings syntax is read by the core).
class PropertyLists {
public:
    virtual ~PropertyLists() = default;
    // The root dictionary of the bytes when they are an XML or binary property list whose
    // root is a dictionary of strings to strings; none otherwise (any other root, any
    // non-string key or value, or bytes that are not such a property list).
    virtual std::optional<std::map<std::string, std::string>> decodeStringDictionary(
        const std::string& bytes) = 0;
};

}  // namespace keyturn::platform
