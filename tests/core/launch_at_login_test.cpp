#include "app/launch_at_login.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "support/log.h"
#include "support/settings_store.h"
#include "support/strings_table.h"

namespace keyturn {
namespace {

using platform::LoginItemStatus;
using Lines = std::vector<std::string>;
using Calls = std::vector<std::string>;

constexpr const char* kBundle = "/Applications/OrvaneKeyturn.app";
constexpr const char* kBareDirectory = "/opt/OrvaneKeyturn";

class LaunchAtLoginTest : public ::testing::Test {
protected:
    LaunchAtLoginTest() {
        resetStringsTablesForTesting();
        setSettingsKeyNames();
        diagnosticLog.clear();
    }
    ~LaunchAtLoginTest() override { resetStringsTablesForTesting(); }

    void runFrom(const std::string& bundlePath) { platform.bundles.main.path = bundlePath; }

    // The English table in the bundle's resources, so that failure lines carry their argument.
    void installFailureText() {
        platform.bundles.main.resources = std::string(kBundle) + "/Contents/Resources";
        platform.files.write(*platform.bundles.main.resources + "/en.lproj/Localizable.strings",
                             "\"log.launchAtLoginFailed\" = \"Login item failed: %@\";\n");
    }

    void storePreference(std::optional<bool> preference) {
        if (preference) {
            platform.userDefaults.values[launchAtLoginSettingsKey] = *preference;
        }
    }

    platform::fake::FakePlatform platform;
};

TEST_F(LaunchAtLoginTest, AppBundleIsTheDirectoryExtensionAppInLowerCase) {
    const std::pair<const char*, bool> cases[] = {
        {"/Applications/OrvaneKeyturn.app", true},
        {"/home/u/build/OrvaneKeyturn.app/", true},
        {"/x/.app", true},
        {"/Applications/OrvaneKeyturn.APP", false},
        {"/Applications/OrvaneKeyturn.App", false},
        {"/opt/OrvaneKeyturn", false},
        {"/opt/app", false},
        {"/opt/OrvaneKeyturn.app.old", false},
        {"/opt/OrvaneKeyturn.app/Contents", false},
        {"/", false},
    };
    for (const auto& [path, expected] : cases) {
        runFrom(path);
        EXPECT_EQ(isRunningFromAppBundle(), expected) << path;
    }
}

struct ReconciliationCase {
    const char* bundlePath;
    std::optional<bool> preference;  // none: never stored
    LoginItemStatus status;
    Calls calls;
    Lines lines;
};

TEST_F(LaunchAtLoginTest, StartUpMovesTheRegistrationTowardsThePreference) {
    const ReconciliationCase cases[] = {
        {kBareDirectory,
         std::nullopt,
         LoginItemStatus::notRegistered,
         {},
         {"log.launchAtLoginDefaultRequiresApp"}},
        {kBareDirectory,
         true,
         LoginItemStatus::enabled,
         {},
         {"log.launchAtLoginDefaultRequiresApp"}},
        {kBareDirectory, false, LoginItemStatus::notRegistered, {}, {}},
        {kBundle,
         std::nullopt,
         LoginItemStatus::notRegistered,
         {"status", "register"},
         {"log.launchAtLoginEnabled"}},
        {kBundle, true, LoginItemStatus::enabled, {"status"}, {}},
        {kBundle,
         false,
         LoginItemStatus::enabled,
         {"status", "unregister"},
         {"log.launchAtLoginDisabled"}},
        {kBundle,
         true,
         LoginItemStatus::requiresApproval,
         {"status", "register"},
         {"log.launchAtLoginEnabled"}},
        {kBundle, false, LoginItemStatus::requiresApproval, {"status"}, {}},
        {kBundle,
         true,
         LoginItemStatus::notFound,
         {"status", "register"},
         {"log.launchAtLoginEnabled"}},
        {kBundle, false, LoginItemStatus::notRegistered, {"status"}, {}},
    };
    for (const ReconciliationCase& c : cases) {
        runFrom(c.bundlePath);
        platform.loginItems.currentStatus = c.status;
        platform.loginItems.calls.clear();
        platform.userDefaults.values.clear();
        storePreference(c.preference);
        diagnosticLog.clear();
        syncLaunchAtLoginPreference();
        std::string label = std::string(c.bundlePath) + " preference " +
                            (c.preference ? std::to_string(*c.preference) : "missing") +
                            " status " + std::to_string(static_cast<int>(c.status));
        EXPECT_EQ(platform.loginItems.calls, c.calls) << label;
        EXPECT_EQ(diagnosticLog, c.lines) << label;
    }
    EXPECT_EQ(platform.userDefaults.writes, 0);
}

struct ChangeCase {
    const char* bundlePath;
    bool enabled;
    std::optional<std::string> failure;
    bool result;
    Calls calls;
    Lines lines;
};

TEST_F(LaunchAtLoginTest, ChangeWritesExactlyOneLineWithTheFailureDescription) {
    const ChangeCase cases[] = {
        {kBareDirectory, true, std::nullopt, false, {}, {"log.launchAtLoginRequiresApp"}},
        {kBareDirectory, false, std::nullopt, false, {}, {"log.launchAtLoginRequiresApp"}},
        {kBundle, true, std::nullopt, true, {"register"}, {"log.launchAtLoginEnabled"}},
        {kBundle, false, std::nullopt, true, {"unregister"}, {"log.launchAtLoginDisabled"}},
        {kBundle,
         true,
         "/h/.config/autostart: Not a directory",
         false,
         {"register"},
         {"Login item failed: /h/.config/autostart: Not a directory"}},
        {kBundle,
         false,
         "Operation not permitted",
         false,
         {"unregister"},
         {"Login item failed: Operation not permitted"}},
    };
    installFailureText();
    for (const ChangeCase& c : cases) {
        runFrom(c.bundlePath);
        platform.loginItems.calls.clear();
        platform.loginItems.failure = c.failure;
        diagnosticLog.clear();
        std::string label = std::string(c.bundlePath) + (c.enabled ? " on" : " off");
        EXPECT_EQ(setLaunchAtLoginEnabled(c.enabled), c.result) << label;
        EXPECT_EQ(platform.loginItems.calls, c.calls) << label;
        EXPECT_EQ(diagnosticLog, c.lines) << label;
    }
    EXPECT_EQ(platform.userDefaults.writes, 0);
}

TEST_F(LaunchAtLoginTest, AFailedRegistrationAtStartUpKeepsThePreferenceForTheNextStart) {
    installFailureText();
    runFrom(kBundle);
    storePreference(true);
    platform.loginItems.failure = "denied";
    syncLaunchAtLoginPreference();
    EXPECT_EQ(diagnosticLog, Lines{"Login item failed: denied"});
    EXPECT_EQ(platform.userDefaults.values.at(launchAtLoginSettingsKey),
              platform::DefaultsValue(true));

    diagnosticLog.clear();
    syncLaunchAtLoginPreference();
    EXPECT_EQ(diagnosticLog, Lines{"log.launchAtLoginEnabled"});
}

TEST_F(LaunchAtLoginTest, RegistrationIsNotAskedOutsideAnAppBundle) {
    runFrom("/Applications/OrvaneKeyturn.APP");
    platform.loginItems.currentStatus = LoginItemStatus::enabled;
    EXPECT_FALSE(isLaunchAtLoginCurrentlyRegistered());
    EXPECT_TRUE(platform.loginItems.calls.empty());
}

}  // namespace
}  // namespace keyturn
