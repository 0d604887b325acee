#include "platform/linux/posix/plist_user_defaults.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "scratch_directory.h"
#include "support/settings_store.h"

namespace keyturn {
namespace {

using platform::DefaultsValue;
using platform::StoredDate;
using platform::posix::PlistUserDefaults;

std::string plistWith(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           entries + "</dict>\n</plist>\n";
}

int permissionsOf(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 0777) : -1;
}

class PlistUserDefaultsTest : public ::testing::Test {
protected:
    std::string configHome() const { return scratch.path("config"); }
    std::string file() const { return configHome() + "/OrvaneKeyturn/defaults.plist"; }
    std::string writeFile(const std::string& content) const {
        return scratch.write("config/OrvaneKeyturn/defaults.plist", content);
    }

    testing::ScratchDirectory scratch;
};

// The six settings as the application holds them in memory.
struct Settings {
    AppLanguage language;
    ShiftOption shift;
    Key2Option key2;
    bool hotkeysEnabled;
    bool orderInsensitive;
    bool launchAtLogin;
};

// Saves the settings the way the Preferences window does, into the store of one run.
void saveAll(const Settings& settings) {
    saveAppLanguage(settings.language);
    saveSelectedShiftOption(settings.shift);
    saveSelectedKey2Option(settings.key2);
    saveBoolSetting(settings.hotkeysEnabled, hotkeysEnabledSettingsKey);
    saveBoolSetting(settings.orderInsensitive, orderInsensitiveSettingsKey);
    saveBoolSetting(settings.launchAtLogin, launchAtLoginSettingsKey);
}

void expectLoaded(const Settings& settings) {
    EXPECT_EQ(loadAppLanguage(), settings.language);
    EXPECT_EQ(loadSelectedShiftOption(), settings.shift);
    EXPECT_EQ(loadSelectedKey2Option(), settings.key2);
    EXPECT_EQ(loadHotkeysEnabled(hotkeysEnabledSettingsKey), settings.hotkeysEnabled);
    EXPECT_EQ(loadHotkeysEnabled(orderInsensitiveSettingsKey), settings.orderInsensitive);
    EXPECT_EQ(loadHotkeysEnabled(launchAtLoginSettingsKey), settings.launchAtLogin);
}

TEST_F(PlistUserDefaultsTest, EverySettingSurvivesARestart) {
    const Settings runs[] = {
        {AppLanguage::de, ShiftOption::right, Key2Option::optionLeft, false, false, false},
        {AppLanguage::zhHans, ShiftOption::left, Key2Option::commandRight, true, false, true},
        {AppLanguage::system, ShiftOption::any, Key2Option::controlAny, false, true, false},
    };
    setSettingsKeyNames();
    platform::fake::FakePlatform fake;
    auto useStore = [](PlistUserDefaults& store) {
        platform::Backend backend = platform::backend();
        backend.userDefaults = &store;
        platform::installBackend(backend);
    };
    for (const Settings& settings : runs) {
        {
            PlistUserDefaults run(configHome());
            useStore(run);
            saveAll(settings);
        }
        PlistUserDefaults restarted(configHome());
        useStore(restarted);
        expectLoaded(settings);
        EXPECT_TRUE(
            std::holds_alternative<bool>(*restarted.objectForKey(hotkeysEnabledSettingsKey)));
    }
    fake.install();
}

TEST_F(PlistUserDefaultsTest, SynchronizeKeepsWhatAnotherProgramWroteMeanwhile) {
    writeFile(plistWith("<key>Recent</key><array><string>x</string></array>"));
    PlistUserDefaults ours(configHome());
    ours.setObject("de", "AppLanguage");
    ours.setBool(true, "HotkeysEnabled");

    PlistUserDefaults other(configHome());
    other.setBool(false, "HotkeysEnabled");
    other.setObject("left", "ShiftKeyOption");
    ASSERT_TRUE(other.synchronize());
    ASSERT_TRUE(ours.synchronize());

    PlistUserDefaults restarted(configHome());
    EXPECT_EQ(restarted.stringForKey("AppLanguage"), "de");
    EXPECT_EQ(restarted.stringForKey("ShiftKeyOption"), "left");
    EXPECT_EQ(restarted.objectForKey("HotkeysEnabled"), DefaultsValue(true));
    std::string text = scratch.read("config/OrvaneKeyturn/defaults.plist");
    EXPECT_NE(text.find("<key>Recent</key>"), std::string::npos) << text;
}

TEST_F(PlistUserDefaultsTest, AChangeOnDiskIsSeenAtTheNextRead) {
    PlistUserDefaults store(configHome());
    PlistUserDefaults other(configHome());
    EXPECT_EQ(store.stringForKey("AppLanguage"), std::nullopt);
    for (const char* language : {"fr", "ja", "ko"}) {
        other.setObject(language, "AppLanguage");
        ASSERT_TRUE(other.synchronize());
        EXPECT_EQ(store.stringForKey("AppLanguage"), language);
    }
    std::filesystem::remove(file());
    EXPECT_EQ(store.stringForKey("AppLanguage"), std::nullopt);
}

TEST_F(PlistUserDefaultsTest, AnUnusableFileReadsEmptyAndIsKeptAsideBeforeTheFirstWrite) {
    const std::string valid = plistWith("<key>HotkeysEnabled</key><false/>");
    const std::string cases[] = {
        "not a property list",
        "",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>",
        valid.substr(0, valid.size() / 2),
        std::string("bplist00\x01\x02\x03", 11),
    };
    for (const std::string& content : cases) {
        writeFile(content);
        PlistUserDefaults store(configHome());
        EXPECT_EQ(store.objectForKey("HotkeysEnabled"), std::nullopt) << content;
        EXPECT_EQ(scratch.read("config/OrvaneKeyturn/defaults.plist"), content);

        store.setBool(true, "HotkeysEnabled");
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(store.synchronize());
        std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(file() + ".corrupt"), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(scratch.read("config/OrvaneKeyturn/defaults.plist.corrupt"), content);
        EXPECT_EQ(PlistUserDefaults(configHome()).objectForKey("HotkeysEnabled"),
                  DefaultsValue(true));
    }
}

TEST_F(PlistUserDefaultsTest, AFailedWriteKeepsTheValueAndIsRetriedAtTheNextSynchronize) {
    scratch.write("config", "a file where the directory should be");
    PlistUserDefaults store(configHome());
    store.setObject("ja", "AppLanguage");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(store.synchronize());
    std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(configHome() + "/OrvaneKeyturn: Not a directory"), std::string::npos)
        << message;
    EXPECT_EQ(store.stringForKey("AppLanguage"), "ja");

    std::filesystem::remove(configHome());
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(PlistUserDefaults(configHome()).stringForKey("AppLanguage"), "ja");
}

TEST_F(PlistUserDefaultsTest, OnlySynchronizeWritesAndItLeavesAPrivateFileAndNothingElse) {
    PlistUserDefaults store(configHome());
    store.setBool(false, "HotkeysEnabled");
    EXPECT_FALSE(std::filesystem::exists(configHome()));

    ASSERT_TRUE(store.synchronize());
    EXPECT_EQ(permissionsOf(configHome() + "/OrvaneKeyturn"), 0700);
    EXPECT_EQ(permissionsOf(file()), 0600);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(configHome() + "/OrvaneKeyturn")) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"defaults.plist"});
}

}  // namespace
}  // namespace keyturn
