#pragma once

// A fake installation of the application at /opt/Keyturn.app, with helpers that place strings
// tables where the lookup searches for them.

#include <string>

#include "platform/fake/fake_platform.h"
#include "support/strings_table.h"

namespace keyturn::testing {

inline const std::string kAppPath = "/opt/Keyturn.app";

// Where a language's table can lie, in the lookup's order.
enum class TablePlace {
    besideBundle,   // the resource bundle next to the main bundle
    buildBundle,    // the resource bundle in the build tree
    mainResources,  // the main bundle's resources directory
    baseResources,  // Resources below the base directory
};

// One strings-table entry in the text syntax.
inline std::string entry(const std::string& key, const std::string& value) {
    return "\"" + key + "\" = \"" + value + "\";\n";
}

// Installs the fake platform and forgets kept tables before and after.
class StringsInstallation {
public:
    StringsInstallation() {
        resetStringsTablesForTesting();
        platform.process.argument0 = kAppPath + "/Contents/MacOS/Keyturn";
        platform.bundles.main.path = kAppPath;
        platform.bundles.main.resources = kAppPath + "/Contents/Resources";
    }
    ~StringsInstallation() { resetStringsTablesForTesting(); }
    StringsInstallation(const StringsInstallation&) = delete;
    StringsInstallation& operator=(const StringsInstallation&) = delete;

    static std::string bundlePath(TablePlace place) {
        return place == TablePlace::besideBundle
                   ? kAppPath + "/OrvaneKeyturn_OrvaneKeyturn.bundle"
                   : std::string(KEYTURN_BINARY_DIR "/OrvaneKeyturn_OrvaneKeyturn.bundle");
    }

    // Writes a table and returns its path.
    std::string put(TablePlace place, const std::string& code, const std::string& content) {
        std::string relative = code + ".lproj/Localizable.strings";
        std::string path;
        switch (place) {
            case TablePlace::besideBundle:
            case TablePlace::buildBundle: {
                platform::fake::FakeBundle& bundle = platform.bundles.others[bundlePath(place)];
                bundle.path = bundlePath(place);
                bundle.resources = bundlePath(place);
                bundle.files.push_back(relative);
                path = bundlePath(place) + "/" + relative;
                break;
            }
            case TablePlace::mainResources:
                path = kAppPath + "/Contents/Resources/" + relative;
                break;
            case TablePlace::baseResources:
                path = kAppPath + "/Resources/" + relative;
                break;
        }
        platform.files.write(path, content);
        return path;
    }

    platform::fake::FakePlatform platform;
};

}  // namespace keyturn::testing
