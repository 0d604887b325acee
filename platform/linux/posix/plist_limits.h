#pragma once

#include <cstddef>
#include <string_view>

// What libplist is given to read. libplist builds, writes and frees its trees recursively, as
// deep as they go, so a deeply nested file overflows the stack; it aborts on a NUL inside a
// string; and it builds a binary list's object once for every reference to it, so a few
// kilobytes of shared references become millions of nodes. These checks run on the bytes
// before libplist sees them.
namespace keyturn::platform::posix {

// How deep elements (XML) or objects (binary) may lie inside one another. Real settings and
// strings tables use three or four levels.
constexpr int kMaximumPlistNesting = 32;
// How many nodes a binary list may expand to, every reference counted.
constexpr std::size_t kMaximumPlistNodes = 100000;

// XML text within the limits: no NUL byte, elements nested at most kMaximumPlistNesting deep,
// and markup that every XML reader splits alike (no '<' inside any markup, no '<' or '>'
// inside a quoted attribute value, every construct closed).
bool xmlPlistWithinLimits(std::string_view text);

// A binary list within the limits: a well-formed trailer and offset table, every object and
// reference inside the file, no reference cycle, no NUL inside a string, nesting and expanded
// node count within the limits.
bool binaryPlistWithinLimits(std::string_view bytes);

// The check that applies to the bytes: binary for "bplist00", XML for anything else, as
// libplist chooses.
bool plistWithinLimits(std::string_view bytes);

}  // namespace keyturn::platform::posix
