#include "support/strings_table.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/api/backend.h"
#include "support/strings_file_parser.h"

namespace keyturn {

namespace {

using platform::backend;
using Table = std::map<std::string, std::string>;

constexpr const char* kResourceBundleName = "OrvaneKeyturn_OrvaneKeyturn.bundle";
constexpr const char* kTableName = "Localizable";
constexpr const char* kTableExtension = "strings";

// The resource bundle, located on first use and kept for the life of the process.
struct ResourceBundle {
    bool located = false;
    std::unique_ptr<platform::Bundle> bundle;
};
ResourceBundle resourceBundleState;

// A parsed table (none when unreadable) with the identity of the file it was read from; it
// stands for the file only while the file keeps that identity.
struct KeptTable {
    platform::FileIdentity identity;
    std::optional<Table> table;
};
std::map<std::string, KeptTable> keptTables;

// Where a language's table stands, kept while the file system's change count stays what it
// was when the table was located: then no lookup looks at the disk.
struct LocatedForLanguage {
    std::uint64_t changeCount = 0;
    const std::optional<Table>* table = nullptr;
};
std::map<std::string, LocatedForLanguage, std::less<>> locatedTables;
const std::optional<Table> kNoTable;

// dir/relative, with one separator between them.
std::string joinPath(const std::string& directory, const std::string& relative) {
    return directory.ends_with('/') ? directory + relative : directory + "/" + relative;
}

std::unique_ptr<platform::Bundle> openResourceBundle() {
    platform::Bundles& bundles = *backend().bundles;
    std::string beside = joinPath(bundles.mainBundle().bundlePath(), kResourceBundleName);
    if (std::unique_ptr<platform::Bundle> bundle = bundles.bundleAtPath(beside)) {
        return bundle;
    }
    return bundles.bundleAtPath(KEYTURN_BUILD_RESOURCE_BUNDLE);
}

platform::Bundle* resourceBundle() {
    if (!resourceBundleState.located) {
        resourceBundleState.bundle = openResourceBundle();
        resourceBundleState.located = true;
    }
    return resourceBundleState.bundle.get();
}

std::filesystem::path withoutLastComponent(const std::filesystem::path& path) {
    return (path.has_filename() ? path : path.parent_path()).parent_path();
}

// The executable's path, made absolute and standardised, less its last three components:
// /Applications/Name.app/Contents/MacOS/Name gives /Applications/Name.app.
std::filesystem::path baseDirectory() {
    std::filesystem::path path(backend().process->firstArgument());
    if (path.is_relative()) {
        path = std::filesystem::path(backend().fileSystem->currentDirectoryPath()) / path;
    }
    path = path.lexically_normal();
    for (int i = 0; i < 3; ++i) {
        path = withoutLastComponent(path);
    }
    return path;
}

std::string tableRelativePath(const std::string& languageCode) {
    return languageCode + ".lproj/" + kTableName + "." + kTableExtension;
}

std::optional<std::string> resourceBundleCandidate(const std::string& languageCode) {
    platform::Bundle* bundle = resourceBundle();
    if (bundle == nullptr) {
        return std::nullopt;
    }
    return bundle->pathForResource(kTableName, kTableExtension, languageCode + ".lproj");
}

std::optional<std::string> mainResourcesCandidate(const std::string& languageCode) {
    std::optional<std::string> resources = backend().bundles->mainBundle().resourcePath();
    if (!resources) {
        return std::nullopt;
    }
    return joinPath(*resources, tableRelativePath(languageCode));
}

std::string baseDirectoryCandidate(const std::string& languageCode) {
    return joinPath(baseDirectory().string(), "Resources/" + tableRelativePath(languageCode));
}

// A table file that was found, with its identity when it is a regular file.
struct LocatedTable {
    std::string path;
    std::optional<platform::FileIdentity> identity;
};

// The candidate when a file-system object is there. A regular file's identity says it
// exists, which spares a second look on the usual path.
std::optional<LocatedTable> locate(std::optional<std::string> candidate) {
    if (!candidate) {
        return std::nullopt;
    }
    platform::FileSystem& files = *backend().fileSystem;
    std::optional<platform::FileIdentity> identity = files.identity(*candidate);
    if (!identity && !files.fileExists(*candidate)) {
        return std::nullopt;
    }
    return LocatedTable{std::move(*candidate), identity};
}

// The first candidate that exists. The base directory is only worked out when the third
// candidate is reached; the resource bundle is obtained on every call.
std::optional<LocatedTable> locateTable(const std::string& languageCode) {
    if (std::optional<LocatedTable> found = locate(resourceBundleCandidate(languageCode))) {
        return found;
    }
    if (std::optional<LocatedTable> found = locate(mainResourcesCandidate(languageCode))) {
        return found;
    }
    return locate(baseDirectoryCandidate(languageCode));
}

std::optional<Table> readTable(const std::string& path) {
    std::optional<std::string> bytes = backend().fileSystem->readFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    if (std::optional<Table> table = parseStringsFile(*bytes)) {
        return table;
    }
    if (platform::PropertyLists* propertyLists = backend().propertyLists) {
        return propertyLists->decodeStringDictionary(*bytes);
    }
    return std::nullopt;
}

// The kept table of the file, parsed again only when the file is not the one last parsed.
const std::optional<Table>& keptTable(const std::string& path,
                                      const platform::FileIdentity& identity) {
    auto kept = keptTables.find(path);
    if (kept == keptTables.end() || kept->second.identity != identity) {
        kept = keptTables.insert_or_assign(path, KeptTable{identity, readTable(path)}).first;
    }
    return kept->second.table;
}

// Asks for change notices of the directory a file lies in, or of its nearest ancestor that
// can be watched when that directory is missing (its creation is a change there); whether
// one could be watched.
bool watchNearestDirectory(const std::filesystem::path& file) {
    platform::FileSystem& files = *backend().fileSystem;
    for (std::filesystem::path directory = file.parent_path(); !directory.empty();
         directory = directory.parent_path()) {
        if (files.watchDirectory(directory.string())) {
            return true;
        }
        if (directory == directory.parent_path()) {
            break;
        }
    }
    return false;
}

// Watches every place the language's table could appear, be replaced or go away: the three
// candidates' directories. False when one cannot be watched.
bool watchCandidates(const std::string& languageCode) {
    std::vector<std::string> candidates;
    if (platform::Bundle* bundle = resourceBundle()) {
        if (std::optional<std::string> resources = bundle->resourcePath()) {
            candidates.push_back(joinPath(*resources, tableRelativePath(languageCode)));
        }
    }
    if (std::optional<std::string> main = mainResourcesCandidate(languageCode)) {
        candidates.push_back(*main);
    }
    candidates.push_back(baseDirectoryCandidate(languageCode));
    return std::all_of(candidates.begin(), candidates.end(),
                       [](const std::string& path) { return watchNearestDirectory(path); });
}

// The language's table as it stands on disk: kept from the last lookup while no change has
// been seen since, else located and read again (and kept when the places are watched).
const std::optional<Table>& currentTable(const std::string& languageCode) {
    platform::FileSystem& files = *backend().fileSystem;
    if (std::optional<std::uint64_t> count = files.changeCount()) {
        auto kept = locatedTables.find(languageCode);
        if (kept != locatedTables.end() && kept->second.changeCount == *count) {
            return *kept->second.table;
        }
    }
    locatedTables.erase(languageCode);
    // Watched before the count is taken and the table located: a change after that point
    // is counted and makes the next lookup look again.
    const bool watched = files.changeCount() && watchCandidates(languageCode);
    const std::optional<std::uint64_t> count = files.changeCount();
    std::optional<LocatedTable> located = locateTable(languageCode);
    if (located && !located->identity) {
        // Nothing to recognise the file by next time: read it without keeping it.
        keptTables.erase(located->path);
        static std::optional<Table> unkept;
        unkept = readTable(located->path);
        return unkept;
    }
    const std::optional<Table>& table =
        located ? keptTable(located->path, *located->identity) : kNoTable;
    if (watched && count) {
        locatedTables.insert_or_assign(languageCode, LocatedForLanguage{*count, &table});
    }
    return table;
}

std::optional<std::string> valueIn(const std::optional<Table>& table, const std::string& key) {
    if (!table) {
        return std::nullopt;
    }
    auto found = table->find(key);
    if (found == table->end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace

std::optional<std::string> localizationFileURL(const std::string& languageCode) {
    std::optional<LocatedTable> located = locateTable(languageCode);
    if (!located) {
        return std::nullopt;
    }
    return located->path;
}

std::optional<std::string> localizedStringValue(const std::string& key,
                                                const std::string& languageCode) {
    return valueIn(currentTable(languageCode), key);
}

void resetStringsTablesForTesting() {
    resourceBundleState = {};
    keptTables.clear();
    locatedTables.clear();
}

}  // namespace keyturn
