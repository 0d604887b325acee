/*
 * Finds bundle directories and answers lookups in them. PosixBundles works out the main bundle
 * from the executable's path alone, without looking at the disk, while bundleAtPath checks which
 * directories exist to choose a layout. Either way a PosixBundle receives its paths at
 * construction; it tests for a resource at each call but reads its information dictionary only
 * once.
 */
#include "platform/linux/posix/posix_bundles.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/linux/posix/file_helpers.h"
#include "platform/linux/posix/plist_property_lists.h"

namespace keyturn::platform::posix {

namespace {

namespace fs = std::filesystem;

// The error_code overload does not throw, so a path that cannot be examined counts as no
// directory.
bool isDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool isPresent(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// The path made absolute and standardised, without a trailing separator.
fs::path standardised(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(path), error);
    // If the path cannot be made absolute, it is normalised as given.
    fs::path result = (error ? fs::path(path) : absolute).lexically_normal();
    // "/a/./b/" normalises to "/a/b/", which has no filename, so its parent "/a/b" is returned.
    // Without this, parent_path and filename in the callers would see an empty last component.
    return result.has_filename() ? result : result.parent_path();
}

// A bundle whose resources and Info.plist sit under Contents, as in X.app.
PosixBundle contentsBundle(const fs::path& directory) {
    return PosixBundle(directory.string(), (directory / "Contents" / "Resources").string(),
                       (directory / "Contents" / "Info.plist").string());
}

PosixBundle mainBundleOf(const std::string& executablePath) {
    fs::path directory = standardised(executablePath).parent_path();
    fs::path contents = directory.parent_path();
    fs::path app = contents.parent_path();
    // For "/opt/X.app/Contents/MacOS/Name" the three parents are "/opt/X.app/Contents/MacOS",
    // "/opt/X.app/Contents" and "/opt/X.app", so the bundle is the last. If one name differs,
    // "/opt/X.app/Contents/MacOS" itself becomes the bundle path.
    if (directory.filename() == "MacOS" && contents.filename() == "Contents" &&
        app.extension() == ".app") {
        return contentsBundle(app);
    }
    return PosixBundle(directory.string(), std::nullopt, std::nullopt);
}

}  // namespace

PosixBundle::PosixBundle(std::string path, std::optional<std::string> resources,
                         std::optional<std::string> infoPlist)
    : path_(std::move(path)), resources_(std::move(resources)), infoPlist_(std::move(infoPlist)) {}

std::optional<std::string> PosixBundle::pathForResource(const std::string& name,
                                                        const std::string& extension,
                                                        const std::string& subdirectory) {
    if (!resources_) {
        return std::nullopt;
    }
    fs::path path =
        fs::path(*resources_) / subdirectory / (extension.empty() ? name : name + "." + extension);
    if (!isPresent(path)) {
        return std::nullopt;
    }
    // Normalising drops redundant separators and dots that the joined parts may have brought in.
    return path.lexically_normal().string();
}

std::optional<std::string> PosixBundle::infoDictionaryString(const std::string& key) {
    if (!info_) {
        std::optional<std::string> bytes =
            infoPlist_ ? readRegularFile(*infoPlist_).bytes : std::nullopt;
        std::optional<DictionaryStrings> decoded =
            bytes ? decodeDictionaryStrings(*bytes) : std::nullopt;
        // A missing or unreadable list is stored as an empty map, so it is not read again at the
        // next lookup. onlyStrings is ignored here: entries of other types are just not found.
        info_ = decoded ? std::move(decoded->strings) : std::map<std::string, std::string>{};
    }
    auto found = info_->find(key);
    if (found == info_->end()) {
        return std::nullopt;
    }
    return found->second;
}

PosixBundles::PosixBundles(const std::string& executablePath)
    : main_(mainBundleOf(executablePath)) {}

std::unique_ptr<Bundle> PosixBundles::bundleAtPath(const std::string& path) {
    fs::path directory = standardised(path);
    if (!isDirectory(directory)) {
        return nullptr;
    }
    if (isDirectory(directory / "Contents" / "Resources")) {
        return std::make_unique<PosixBundle>(contentsBundle(directory));
    }
    return std::make_unique<PosixBundle>(directory.string(), directory.string(),
                                         (directory / "Info.plist").string());
}

}  // namespace keyturn::platform::posix
