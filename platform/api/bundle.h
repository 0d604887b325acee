#pragma once

#include <memory>
#include <optional>
#include <string>

namespace keyturn::platform {

// A bundle directory: the application's own (the main bundle) or a resource bundle.
class Bundle {
public:
    virtual ~Bundle() = default;
    // The directory the bundle stands for; for a bare executable, its directory.
    virtual std::string bundlePath() = 0;
    // The bundle's resources directory, or none.
    virtual std::optional<std::string> resourcePath() = 0;
    // The path of resource name.extension (inside subdirectory when not empty), or none
    // when the bundle has no such file.
    virtual std::optional<std::string> pathForResource(const std::string& name,
                                                       const std::string& extension,
                                                       const std::string& subdirectory) = 0;
    // A string value of the information dictionary, or none when it is absent or not a string.
    virtual std::optional<std::string> infoDictionaryString(const std::string& key) = 0;
};

class Bundles {
public:
    virtual ~Bundles() = default;
    virtual Bundle& mainBundle() = 0;
    // A bundle object when a bundle directory is at the path, else none.
    virtual std::unique_ptr<Bundle> bundleAtPath(const std::string& path) = 0;
};

}  // namespace keyturn::platform
