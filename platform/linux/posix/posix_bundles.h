#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/api/bundle.h"

namespace keyturn::platform::posix {

// A bundle directory on disk. The information dictionary is read on first use and kept.
class PosixBundle : public Bundle {
public:
    PosixBundle(std::string path, std::optional<std::string> resources,
                std::optional<std::string> infoPlist);

    std::string bundlePath() override { return path_; }
    std::optional<std::string> resourcePath() override { return resources_; }
    std::optional<std::string> pathForResource(const std::string& name,
                                               const std::string& extension,
                                               const std::string& subdirectory) override;
    std::optional<std::string> infoDictionaryString(const std::string& key) override;

private:
    std::string path_;
    std::optional<std::string> resources_;
    std::optional<std::string> infoPlist_;
    std::optional<std::map<std::string, std::string>> info_;
};

// Bundles laid out as on the original platform. An executable at X.app/Contents/MacOS/Name
// belongs to the bundle X.app (resources X.app/Contents/Resources, information dictionary
// X.app/Contents/Info.plist); any other executable stands for its directory, with no
// resources directory.
class PosixBundles : public Bundles {
public:
    explicit PosixBundles(const std::string& executablePath);
    Bundle& mainBundle() override { return main_; }
    // A bundle for any directory: with Contents/Resources inside, resources and Info.plist
    // under Contents; otherwise the directory itself holds them.
    std::unique_ptr<Bundle> bundleAtPath(const std::string& path) override;

private:
    PosixBundle main_;
};

}  // namespace keyturn::platform::posix
