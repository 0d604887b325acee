/*
 * Runs the property-list settings store against real files in a scratch directory. A typical test
 * puts a starting defaults.plist in place, changes a store through its setters, calls synchronize,
 * and checks the outcome through a second store built on the same directory, which stands for a
 * restarted program. Two tests go through the application's own load and save functions instead,
 * after useStore has put the store into the installed platform backend. The fixture records the
 * notices posted meanwhile, so that the text of a failed save can be compared word for word.
 */
#include "platform/linux/posix/plist_user_defaults.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/api/notices.h"
#include "platform/fake/fake_platform.h"
#include "scratch_directory.h"
#include "support/settings_store.h"

namespace keyturn {
namespace {

using platform::DefaultsValue;
using platform::StoredDate;
using platform::posix::PlistUserDefaults;

// The entries go in as raw XML, unescaped, so a caller can also build a document that holds
// forbidden content such as a NUL.
std::string plistWith(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           entries + "</dict>\n</plist>\n";
}

// Lists direct entries of any kind, not those of subfolders. It throws when the directory does not
// exist.
std::vector<std::string> namesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, so the names are sorted to be comparable with a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// Follows a symbolic link to its target. The mask drops the file type bits, and -1 for a failed
// stat equals no mode, so a missing file fails the comparison.
int permissionsOf(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 0777) : -1;
}

// The notices posted while it lives.
class RecordedNotices : public platform::NoticeSink {
public:
    RecordedNotices() { platform::installNoticeSink(this); }
    // Leaves no sink installed instead of an earlier one, so two of these objects must not overlap
    // in time.
    ~RecordedNotices() override { platform::installNoticeSink(nullptr); }
    // The sink is registered by address: the destructor of a copy would uninstall it while the
    // original still expects notices.
    RecordedNotices(const RecordedNotices&) = delete;
    RecordedNotices& operator=(const RecordedNotices&) = delete;
    void notice(const platform::Notice& notice) override { posted.push_back(notice); }

    // The one notice posted since the last call, as its key and arguments; empty when there
    // was none or more than one.
    std::vector<std::string> takeOne() {
        // The list is emptied even when the count turns out wrong, so one unexpected notice cannot
        // spill into the next check.
        std::vector<platform::Notice> taken = std::exchange(posted, {});
        if (taken.size() != 1) {
            return {};
        }
        std::vector<std::string> parts{taken[0].key};
        parts.insert(parts.end(), taken[0].arguments.begin(), taken[0].arguments.end());
        return parts;
    }

    std::vector<platform::Notice> posted;
};

class PlistUserDefaultsTest : public ::testing::Test {
protected:
    // Only names the directory. It has to be absent until a test or a save makes it, which the
    // last test checks.
    std::string configHome() const { return scratch.path("config"); }
    std::string file() const { return configHome() + "/OrvaneKeyturn/defaults.plist"; }
    // Missing parent folders are made on the way: several tests call this right after removing the
    // whole config home.
    std::string writeFile(const std::string& content) const {
        return scratch.write("config/OrvaneKeyturn/defaults.plist", content);
    }
    // The names of the copies kept of unusable files.
    std::vector<std::string> keptCopies() const {
        // Throws when the settings folder is missing, so it is called only after something has
        // been written there.
        std::vector<std::string> kept;
        for (const std::string& name : namesIn(configHome() + "/OrvaneKeyturn")) {
            if (name.starts_with("defaults.plist.corrupt")) {
                kept.push_back(name);
            }
        }
        return kept;
    }

    testing::ScratchDirectory scratch;
    RecordedNotices notices;
};

// The six settings as the application holds them in memory.
struct Settings {
    AppLanguage language;
    ShiftOption shift;
    Key2Option key2;
    // The tests fill this struct by position. Reordering the three flags would still compile and
    // would quietly swap their values.
    bool hotkeysEnabled;
    bool orderInsensitive;
    bool launchAtLogin;
};

// Saves the settings the way the Preferences window does, into the store of one run.
void saveAll(const Settings& settings) {
    // No synchronize follows the saves, here or in the callers: the save functions are expected to
    // have brought the values to disk themselves.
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
    // One loader serves all three flags; the key alone decides which setting is read.
    EXPECT_EQ(loadHotkeysEnabled(hotkeysEnabledSettingsKey), settings.hotkeysEnabled);
    EXPECT_EQ(loadHotkeysEnabled(orderInsensitiveSettingsKey), settings.orderInsensitive);
    EXPECT_EQ(loadHotkeysEnabled(launchAtLoginSettingsKey), settings.launchAtLogin);
}

// The settings store of the program reads and writes through this store.
void useStore(PlistUserDefaults& store) {
    // Starts from the installed backend and changes one pointer, so the other services stay as
    // they were. The store is not owned: it must outlive every settings call made until another
    // one is installed.
    platform::Backend backend = platform::backend();
    backend.userDefaults = &store;
    platform::installBackend(backend);
}

TEST_F(PlistUserDefaultsTest, EverySettingSurvivesARestart) {
    // Over the three runs each flag takes both values, so a flag that only ever read as its
    // default would fail in one of them.
    const Settings runs[] = {
        {AppLanguage::de, ShiftOption::right, Key2Option::optionLeft, false, false, false},
        {AppLanguage::zhHans, ShiftOption::left, Key2Option::commandRight, true, false, true},
        {AppLanguage::system, ShiftOption::any, Key2Option::controlAny, false, true, false},
    };
    setSettingsKeyNames();
    platform::fake::FakePlatform fake;
    for (const Settings& settings : runs) {
        {
            // The inner block destroys this store before the next one is built, so nothing but the
            // file can carry the settings over.
            PlistUserDefaults run(configHome());
            useStore(run);
            saveAll(settings);
        }
        PlistUserDefaults restarted(configHome());
        useStore(restarted);
        expectLoaded(settings);
        // The loaders do not show how a flag was stored. The raw entry has to be a real Boolean,
        // not a string or a number.
        EXPECT_TRUE(
            std::holds_alternative<bool>(*restarted.objectForKey(hotkeysEnabledSettingsKey)));
    }
    // The last store died with its loop pass while the backend still holds its address, so the
    // fake is installed again before anything else can use it.
    fake.install();
}

TEST_F(PlistUserDefaultsTest, SynchronizeKeepsWhatAnotherProgramWroteMeanwhile) {
    writeFile(plistWith("<key>Recent</key><array><string>x</string></array>"));
    PlistUserDefaults ours(configHome());
    ours.setObject("de", "AppLanguage");
    ours.setBool(true, "HotkeysEnabled");

    // The stores disagree on HotkeysEnabled, and each sets one key that the other does not. Ours
    // synchronizes last, so its true replaces the false on disk, while ShiftKeyOption has to be
    // picked up from the file.
    PlistUserDefaults other(configHome());
    other.setBool(false, "HotkeysEnabled");
    other.setObject("left", "ShiftKeyOption");
    ASSERT_TRUE(other.synchronize());
    ASSERT_TRUE(ours.synchronize());

    PlistUserDefaults restarted(configHome());
    EXPECT_EQ(restarted.stringForKey("AppLanguage"), "de");
    EXPECT_EQ(restarted.stringForKey("ShiftKeyOption"), "left");
    EXPECT_EQ(restarted.objectForKey("HotkeysEnabled"), DefaultsValue(true));
    // The raw text is searched because the array has to survive two saves by stores that did not
    // set it.
    std::string text = scratch.read("config/OrvaneKeyturn/defaults.plist");
    EXPECT_NE(text.find("<key>Recent</key>"), std::string::npos) << text;
}

TEST_F(PlistUserDefaultsTest, AChangeOnDiskIsSeenAtTheNextRead) {
    PlistUserDefaults store(configHome());
    PlistUserDefaults other(configHome());
    // A read before the file exists gives the store an empty state to remember. The loop then has
    // to replace that state without a new store being built.
    EXPECT_EQ(store.stringForKey("AppLanguage"), std::nullopt);
    for (const char* language : {"fr", "ja", "ko"}) {
        other.setObject(language, "AppLanguage");
        ASSERT_TRUE(other.synchronize());
        EXPECT_EQ(store.stringForKey("AppLanguage"), language);
    }
    // Gone from disk, it is still what the store last knew.
    std::filesystem::remove(file());
    EXPECT_EQ(store.stringForKey("AppLanguage"), "ko");
}

// The file goes while the program runs (removed, with or without its folder, or made
// unusable): the settings still read as chosen, and the next change writes every one of
// them, not only the one changed, with what another program had put there.
TEST_F(PlistUserDefaultsTest, AChangeAfterTheFileWentWritesEverySetting) {
    const Settings chosen{
        AppLanguage::fr, ShiftOption::left, Key2Option::optionRight, true, false, false};
    Settings changed = chosen;
    changed.hotkeysEnabled = false;
    // The lambdas run only when lose is called, after the running store has read the file. Each
    // takes away a usable file in a different way.
    const std::pair<const char*, std::function<void()>> losses[] = {
        {"file removed", [this] { std::filesystem::remove(file()); }},
        {"folder removed", [this] { std::filesystem::remove_all(configHome()); }},
        {"file made unusable", [this] { writeFile("not a property list"); }},
    };
    setSettingsKeyNames();
    platform::fake::FakePlatform fake;
    for (const auto& [name, lose] : losses) {
        SCOPED_TRACE(name);
        // Clears what the pass before left, including the copy kept of an unusable file.
        std::filesystem::remove_all(configHome());
        writeFile(plistWith("<key>Recent</key><array><string>x</string></array>"));
        {
            PlistUserDefaults earlierRun(configHome());
            useStore(earlierRun);
            saveAll(chosen);
        }
        PlistUserDefaults running(configHome());
        useStore(running);
        expectLoaded(chosen);

        lose();
        // With nothing usable on disk, these values can only come from the memory of the running
        // store.
        expectLoaded(chosen);
        // The restarted store below reads this change from disk while the running one is still
        // alive, so the save cannot be left to the destructor.
        saveBoolSetting(changed.hotkeysEnabled, hotkeysEnabledSettingsKey);

        PlistUserDefaults restarted(configHome());
        useStore(restarted);
        expectLoaded(changed);
        // Recent was only in the lost file and was not set through the application. The store must
        // therefore hold on to entries whose type it does not offer, and it reports them as
        // StoredOther.
        EXPECT_EQ(restarted.objectForKey("Recent"), DefaultsValue(platform::StoredOther{}));
    }
    fake.install();
}

// Arrays nested inside one another, around one Boolean entry.
std::string nestedArrays(int levels) {
    std::string arrays;
    // The tags take 7 and 8 characters, 15 for each level. At 40,000 levels that is 600,000, still
    // under 1 MiB, so such a file is refused for its depth and not its size.
    arrays.reserve(static_cast<std::size_t>(levels) * 15);
    for (int i = 0; i < levels; ++i) {
        arrays += "<array>";
    }
    for (int i = 0; i < levels; ++i) {
        arrays += "</array>";
    }
    return plistWith("<key>HotkeysEnabled</key><false/><key>Deep</key>" + arrays);
}

TEST_F(PlistUserDefaultsTest, AnUnusableFileReadsEmptyAndIsKeptAsideBeforeTheFirstWrite) {
    const std::string valid = plistWith("<key>HotkeysEnabled</key><false/>");
    // Where a case includes HotkeysEnabled it is false and well formed, so a reader that kept the
    // part before the defect would return false instead of nothing. The valid text has 118
    // characters, and its half, 59, ends inside the opening plist tag. The last case adds only
    // trailing spaces, which XML allows, so its size alone makes it unusable.
    const std::pair<const char*, std::string> cases[] = {
        {"not a property list", "not a property list"},
        {"empty", ""},
        {"array root", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"binary junk", std::string("bplist00\x01\x02\x03", 11)},
        {"40,000 levels of arrays", nestedArrays(40000)},
        {"NUL inside a string", plistWith("<key>HotkeysEnabled</key><false/><key>S</key>"
                                          "<string>a" +
                                          std::string(1, '\0') + "b</string>")},
        {"over 1 MiB", plistWith("<key>HotkeysEnabled</key><false/>") + std::string(1 << 20, ' ')},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(configHome());
        writeFile(content);
        PlistUserDefaults store(configHome());
        EXPECT_EQ(store.objectForKey("HotkeysEnabled"), std::nullopt);
        // Reading must leave the bad file alone; it is moved aside only when a save needs its
        // place.
        EXPECT_EQ(scratch.read("config/OrvaneKeyturn/defaults.plist"), content);

        store.setBool(true, "HotkeysEnabled");
        EXPECT_TRUE(store.synchronize());
        std::vector<std::string> kept = keptCopies();
        ASSERT_EQ(kept.size(), 1u);
        // The name of the copy depends on the time, so it is taken from the folder listing. The
        // notice has to give the original path first, then that of the copy.
        EXPECT_EQ(notices.takeOne(),
                  (std::vector<std::string>{"log.settingsKeptAside", file(),
                                            configHome() + "/OrvaneKeyturn/" + kept[0]}));
        EXPECT_EQ(scratch.read("config/OrvaneKeyturn/" + kept[0]), content);
        EXPECT_EQ(PlistUserDefaults(configHome()).objectForKey("HotkeysEnabled"),
                  DefaultsValue(true));
    }
}

// A FIFO or a directory where the file should be: never opened, so nothing waits for a writer.
TEST_F(PlistUserDefaultsTest, AnObjectThatIsNotARegularFileIsNeverOpenedAndIsKeptAside) {
    for (const char* kind : {"fifo", "directory"}) {
        SCOPED_TRACE(kind);
        std::filesystem::remove_all(configHome());
        std::filesystem::create_directories(configHome() + "/OrvaneKeyturn");
        // kind is a plain pointer, so comparing it with a literal directly would compare
        // addresses. The std::string makes it a comparison of text.
        if (kind == std::string("fifo")) {
            // Nobody opens the other end, so a blocking open for reading would hang the test
            // instead of failing it.
            ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
        } else {
            std::filesystem::create_directory(file());
        }
        PlistUserDefaults store(configHome());
        EXPECT_EQ(store.objectForKey("AppLanguage"), std::nullopt);
        store.setObject("fr", "AppLanguage");
        EXPECT_TRUE(store.synchronize());
        // A file cannot be renamed over a directory, so the object must be out of the way before
        // the new file goes in.
        EXPECT_EQ(keptCopies().size(), 1u);
        EXPECT_EQ(PlistUserDefaults(configHome()).stringForKey("AppLanguage"), "fr");
    }
}

TEST_F(PlistUserDefaultsTest, EachFailureKeepsACopyOfItsOwn) {
    // The passes follow each other quickly and their copies may get the same time in the name. The
    // names must still differ, or a later copy would replace an earlier one.
    for (const char* content : {"first", "second", "third"}) {
        // From the second pass on, this overwrites the good file that the save before it made.
        writeFile(content);
        PlistUserDefaults store(configHome());
        store.setBool(true, "HotkeysEnabled");
        EXPECT_TRUE(store.synchronize());
    }
    std::vector<std::string> contents;
    for (const std::string& kept : keptCopies()) {
        EXPECT_TRUE(kept.starts_with("defaults.plist.corrupt-20")) << kept;
        contents.push_back(scratch.read("config/OrvaneKeyturn/" + kept));
    }
    // The names need not sort in the order the copies were made, so the contents are compared as a
    // sorted set.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first", "second", "third"}));
}

// Another program rewriting the file in place: the save reads it again once it has settled,
// and calls nothing corrupt that was only half written.
TEST_F(PlistUserDefaultsTest, AFileBeingRewrittenIsReadAgainBeforeItIsCalledCorrupt) {
    const std::string whole = plistWith("<key>ShiftKeyOption</key><string>LeftShift</string>");
    // The first 60 characters end just after the opening plist tag, so the document is unfinished.
    writeFile(whole.substr(0, 60));
    // The save calls the second argument before it looks at an unreadable file again. Here the
    // call completes the file, as the other program would.
    PlistUserDefaults store(configHome(), [&] { writeFile(whole); });
    store.setObject("fr", "AppLanguage");
    EXPECT_TRUE(store.synchronize());
    EXPECT_TRUE(keptCopies().empty());
    PlistUserDefaults restarted(configHome());
    EXPECT_EQ(restarted.stringForKey("ShiftKeyOption"), "LeftShift");
    EXPECT_EQ(restarted.stringForKey("AppLanguage"), "fr");

    // Declared before busy because the callback refers to it for as long as that store lives.
    int rewrites = 0;
    // Each call leaves one character more, 51 and then 52, so the file is different at every look
    // and does not settle.
    PlistUserDefaults busy(configHome(), [&] {
        writeFile(whole.substr(0, 50 + static_cast<std::size_t>(++rewrites)));
    });
    writeFile(whole.substr(0, 50));
    busy.setObject("de", "AppLanguage");
    EXPECT_FALSE(busy.synchronize());
    EXPECT_EQ(notices.takeOne(),
              (std::vector<std::string>{"log.settingsSaveFailed",
                                        file() + " is being changed by another program; the "
                                                 "settings are saved later"}));
    // A file still changing is not judged, so it stays in place without a copy, and the unsaved
    // value stays in memory.
    EXPECT_TRUE(keptCopies().empty());
    EXPECT_EQ(busy.stringForKey("AppLanguage"), "de");
}

// A file that could not be read is not read again while it stays the same version, exactly
// as a good one: here its content changes under the same identity and goes unseen.
TEST_F(PlistUserDefaultsTest, AnUnreadableFileIsRememberedByItsIdentityLikeAReadableOne) {
    const std::string good = plistWith("<key>AppLanguage</key><string>ja</string>");
    // The same length as the good text, so that swapping the two leaves the file size unchanged.
    const std::string bad = std::string(good.size(), '#');
    for (const auto& [first, second, expected] :
         {std::tuple{good, bad, std::optional<std::string>("ja")},
          std::tuple{bad, good, std::optional<std::string>()}}) {
        writeFile(first);
        struct stat before {};
        ASSERT_EQ(::stat(file().c_str(), &before), 0);
        PlistUserDefaults store(configHome());
        EXPECT_EQ(store.stringForKey("AppLanguage"), expected);

        // Opening for both input and output neither truncates nor replaces the file, so it stays
        // the same inode. The temporary stream closes at the end of this statement, before the
        // times are put back; a later flush would change them again.
        std::ofstream(file(), std::ios::binary | std::ios::in | std::ios::out) << second;
        // Access and modification time can be restored, but the change time cannot. The test
        // therefore relies on an identity that leaves the change time out.
        const timespec times[] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, file().c_str(), times, 0), 0);
        EXPECT_EQ(store.stringForKey("AppLanguage"), expected);
    }
}

// Dotfile managers keep the file elsewhere and link to it: the link stays a link.
TEST_F(PlistUserDefaultsTest, ASaveThroughASymbolicLinkReplacesTheLinkedFile) {
    const std::string target =
        scratch.write("dotfiles/keyturn.plist", plistWith("<key>Mine</key><string>x</string>"));
    std::filesystem::create_directories(configHome() + "/OrvaneKeyturn");
    // The relative target counts from the folder holding the link, so two steps up lead from
    // config/OrvaneKeyturn to the scratch directory. Resolving it from the working directory would
    // miss the file.
    std::filesystem::create_symlink("../../dotfiles/keyturn.plist", file());

    PlistUserDefaults store(configHome());
    store.setObject("ko", "AppLanguage");
    ASSERT_TRUE(store.synchronize());

    EXPECT_TRUE(std::filesystem::is_symlink(file()));
    EXPECT_EQ(PlistUserDefaults(configHome()).stringForKey("AppLanguage"), "ko");
    EXPECT_EQ(PlistUserDefaults(configHome()).stringForKey("Mine"), "x");
    // A single name shows that no temporary file stays behind beside the linked file either.
    EXPECT_EQ(namesIn(scratch.path("dotfiles")), std::vector<std::string>{"keyturn.plist"});
    EXPECT_EQ(permissionsOf(target), 0600);
}

// A save stopped between making its temporary file and renaming it leaves the file behind;
// the next save clears every such leftover of ours and nothing else.
TEST_F(PlistUserDefaultsTest, ASaveRemovesTheTemporaryFilesLeftByStoppedSaves) {
    // A leftover has exactly six letters or digits after the last dot, so a1B2c3 and ZZZZZZ go.
    // The x is too short, a1B2c3d is one too long, the corrupt copy has a longer ending, and
    // other.plist is not our file.
    for (const char* name : {"defaults.plist.a1B2c3", "defaults.plist.ZZZZZZ", "defaults.plist.x",
                             "defaults.plist.corrupt-20240101T000000Z", "other.plist.a1B2c3",
                             "defaults.plist.a1B2c3d"}) {
        scratch.write(std::string("config/OrvaneKeyturn/") + name, "left");
    }
    PlistUserDefaults store(configHome());
    store.setBool(false, "HotkeysEnabled");
    ASSERT_TRUE(store.synchronize());
    EXPECT_EQ(namesIn(configHome() + "/OrvaneKeyturn"),
              (std::vector<std::string>{"defaults.plist", "defaults.plist.a1B2c3d",
                                        "defaults.plist.corrupt-20240101T000000Z",
                                        "defaults.plist.x", "other.plist.a1B2c3"}));
}

// Deeply nested entries another program wrote grow when written out indented: a save that would
// make a file the next start refuses writes nothing.
TEST_F(PlistUserDefaultsTest, ASaveThatWouldWriteAFileTooLargeToReadWritesNothing) {
    // 36,000 Booleans in small arrays, 30 levels down: about 260 KB as written here, but
    // about 1.4 MB once every line is indented.
    std::string arrays;
    for (int group = 0; group < 1200; ++group) {
        arrays += "<array>";
        for (int leaf = 0; leaf < 30; ++leaf) {
            arrays += "<true/>";
        }
        arrays += "</array>";
    }
    // The 27 wrappers, the array of the group, dict and plist put each Boolean 30 levels down.
    // With one character of indent per level, a line takes 30 + 7 + 1 = 38 characters, and 36,000
    // lines take 1,368,000, over the limit of 1,048,576.
    for (int level = 0; level < 27; ++level) {
        arrays = "<array>" + arrays + "</array>";
    }
    const std::string content = plistWith("<key>Deep</key>" + arrays);
    // The input itself must be under the limit, or it would be refused on reading and the save
    // would not get as far as the size check.
    ASSERT_LT(content.size(), std::size_t{1} << 20);
    writeFile(content);
    PlistUserDefaults store(configHome());
    store.setObject("de", "AppLanguage");
    EXPECT_FALSE(store.synchronize());
    EXPECT_EQ(notices.takeOne(),
              (std::vector<std::string>{"log.settingsSaveFailed",
                                        file() + ": the settings would be over 1048576 bytes; "
                                                 "nothing written"}));
    EXPECT_EQ(scratch.read("config/OrvaneKeyturn/defaults.plist"), content);
    EXPECT_EQ(store.stringForKey("AppLanguage"), "de");
}

TEST_F(PlistUserDefaultsTest, WithoutAHomeNothingIsReadAndEverySaveFails) {
    PlistUserDefaults store("");
    EXPECT_EQ(store.objectForKey("HotkeysEnabled"), std::nullopt);
    store.setBool(false, "HotkeysEnabled");
    EXPECT_FALSE(store.synchronize());
    std::vector<std::string> notice = notices.takeOne();
    // takeOne returns an empty list unless there was exactly one notice, so the size is asserted
    // before indexing.
    ASSERT_EQ(notice.size(), 2u);
    EXPECT_EQ(notice[0], "log.settingsSaveFailed");
    EXPECT_TRUE(notice[1].starts_with("no settings folder")) << notice[1];
    EXPECT_EQ(store.objectForKey("HotkeysEnabled"), DefaultsValue(false));
}

TEST_F(PlistUserDefaultsTest, AFailedWriteKeepsTheValueAndIsRetriedAtTheNextSynchronize) {
    // A regular file named config makes it impossible to create the settings folder below it.
    scratch.write("config", "a file where the directory should be");
    PlistUserDefaults store(configHome());
    store.setObject("ja", "AppLanguage");
    EXPECT_FALSE(store.synchronize());
    EXPECT_EQ(notices.takeOne(),
              (std::vector<std::string>{"log.settingsSaveFailed",
                                        configHome() + "/OrvaneKeyturn: Not a directory"}));
    EXPECT_EQ(store.stringForKey("AppLanguage"), "ja");

    std::filesystem::remove(configHome());
    // No setter is called again: after the failed save, the store must still know that it has
    // something to write.
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(PlistUserDefaults(configHome()).stringForKey("AppLanguage"), "ja");
}

TEST_F(PlistUserDefaultsTest, OnlySynchronizeWritesAndItLeavesAPrivateFileAndNothingElse) {
    PlistUserDefaults store(configHome());
    store.setBool(false, "HotkeysEnabled");
    // Building a store and setting a value must not touch the disk, not even to make the folder.
    EXPECT_FALSE(std::filesystem::exists(configHome()));

    ASSERT_TRUE(store.synchronize());
    EXPECT_EQ(permissionsOf(configHome() + "/OrvaneKeyturn"), 0700);
    EXPECT_EQ(permissionsOf(file()), 0600);
    // Neither a temporary file nor a kept copy may remain after an ordinary first save.
    EXPECT_EQ(namesIn(configHome() + "/OrvaneKeyturn"), std::vector<std::string>{"defaults.plist"});
}

}  // namespace
}  // namespace keyturn
