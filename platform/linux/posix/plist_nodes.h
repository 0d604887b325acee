#pragma once

#include <memory>
#include <plist/plist.h>
#include <string>

namespace keyturn::platform::posix {

struct PlistDeleter {
    void operator()(void* node) const { plist_free(node); }
};
// A property-list node that frees itself.
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// The root dictionary of XML or binary property-list bytes; none for anything else, and for
// bytes outside the limits of plist_limits.h, which libplist never sees.
PlistPtr parseDictionaryRoot(const std::string& bytes);

// The text of a string node.
std::string stringOfNode(plist_t node);

}  // namespace keyturn::platform::posix
