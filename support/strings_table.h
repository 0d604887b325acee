#pragma once

#include <optional>
#include <string>

namespace keyturn {

// The path of a language's strings table: the first of the resource bundle's table, the main
// bundle's resources directory's table and the base directory's Resources table that exists.
std::optional<std::string> localizationFileURL(const std::string& languageCode);

// The value stored for key in the language's table, or none (no table, an unreadable table,
// a table with any non-string entry, or no such key). Where the file system gives change
// notices, the table found last is used without a look at the disk until a change was seen
// in a directory it could appear, be replaced or vanish in.
std::optional<std::string> localizedStringValue(const std::string& key,
                                                const std::string& languageCode);

// Forgets the located resource bundle and every kept table, so that the next lookup starts
// afresh (tests install a new platform between cases).
void resetStringsTablesForTesting();

}  // namespace keyturn
