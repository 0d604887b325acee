#include <filesystem>
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "platform/linux/posix/desktop_entry.h"
#include "platform/linux/posix/xdg_autostart_login_items.h"
#include "scratch_directory.h"

namespace keyturn {
namespace {

using platform::LoginItemStatus;
using platform::posix::desktopEntryGroup;
using platform::posix::execValueFor;
using platform::posix::parseExecValue;
using platform::posix::parseStringValue;
using platform::posix::tryExecValueFor;
using platform::posix::XdgAutostartLoginItems;
using Arguments = std::vector<std::string>;

class XdgAutostartTest : public ::testing::Test {
protected:
    std::string configHome() const { return scratch.path("config"); }
    std::string entryFile() const { return "config/autostart/orvane-keyturn.desktop"; }
    // An executable file of the given name.
    std::string program(const std::string& name) const {
        const std::string path = scratch.write("bin/" + name, "#!/bin/sh\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
    std::string execOfEntry() const { return valueInEntry("Exec"); }
    std::string valueInEntry(const std::string& key) const {
        return desktopEntryGroup(scratch.read(entryFile())).at(key);
    }
    // The program GLib, the reader of GNOME and others, would start for the entry; none when it
    // ignores the entry.
    std::optional<std::string> programGLibStarts() const {
        GDesktopAppInfo* info =
            g_desktop_app_info_new_from_filename(scratch.path(entryFile()).c_str());
        if (info == nullptr) {
            return std::nullopt;
        }
        std::string commandLine = g_app_info_get_commandline(G_APP_INFO(info));
        g_object_unref(info);
        gchar** arguments = nullptr;
        std::optional<std::string> program;
        if (g_shell_parse_argv(commandLine.c_str(), nullptr, &arguments, nullptr) &&
            g_strv_length(arguments) == 1) {
            program = arguments[0];
        }
        g_strfreev(arguments);
        return program;
    }

    testing::ScratchDirectory scratch;
};

TEST_F(XdgAutostartTest, RegisterWritesAnEntryThatStartsThisProgramAndUnregisterRemovesIt) {
    XdgAutostartLoginItems items(configHome(), program("OrvaneKeyturn"));
    EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);

    ASSERT_EQ(items.registerItem(), std::nullopt);
    EXPECT_EQ(items.status(), LoginItemStatus::enabled);
    EXPECT_EQ(scratch.read(entryFile()),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Orvane Keyturn\n"
              "TryExec=" +
                  scratch.path("bin/OrvaneKeyturn") +
                  "\n"
                  "Exec=\"" +
                  scratch.path("bin/OrvaneKeyturn") +
                  "\"\n"
                  "X-GNOME-Autostart-enabled=true\n");

    ASSERT_EQ(items.unregisterItem(), std::nullopt);
    EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(items.unregisterItem(), std::nullopt);
}

struct EntryCase {
    const char* description;
    std::string entry;  // "<exec>" stands for this program's quoted path
    LoginItemStatus status;
};

TEST_F(XdgAutostartTest, StatusReadsTheEntryAsTheDesktopWould) {
    const std::string path = program("OrvaneKeyturn");
    const EntryCase cases[] = {
        {"ours", "[Desktop Entry]\nTryExec=<path>\nExec=<exec>\n", LoginItemStatus::enabled},
        {"ours without TryExec", "[Desktop Entry]\nExec=<exec>\n", LoginItemStatus::enabled},
        {"TryExec of another program", "[Desktop Entry]\nTryExec=/usr/bin/other\nExec=<exec>\n",
         LoginItemStatus::notRegistered},
        {"unquoted", "[Desktop Entry]\nExec=" + path + "\n", LoginItemStatus::enabled},
        {"blanks around =", "[Desktop Entry]\nExec = <exec>\n", LoginItemStatus::enabled},
        {"hidden", "[Desktop Entry]\nExec=<exec>\nHidden=true\n",
         LoginItemStatus::requiresApproval},
        {"off for GNOME", "[Desktop Entry]\nExec=<exec>\nX-GNOME-Autostart-enabled=false\n",
         LoginItemStatus::requiresApproval},
        {"hidden in another group",
         "[Desktop Entry]\nExec=<exec>\n[Desktop Action x]\nHidden=true\n",
         LoginItemStatus::enabled},
        {"another program", "[Desktop Entry]\nExec=/usr/bin/other\n",
         LoginItemStatus::notRegistered},
        {"an argument more", "[Desktop Entry]\nExec=<exec> --flag\n",
         LoginItemStatus::notRegistered},
        {"open quote", "[Desktop Entry]\nExec=\"" + path + "\n", LoginItemStatus::notRegistered},
        {"no Exec", "[Desktop Entry]\nType=Application\n", LoginItemStatus::notRegistered},
        {"Exec outside the group", "[Other]\nExec=<exec>\n", LoginItemStatus::notRegistered},
    };
    XdgAutostartLoginItems items(configHome(), path);
    for (const EntryCase& c : cases) {
        std::string entry = c.entry;
        if (std::size_t at = entry.find("<exec>"); at != std::string::npos) {
            entry.replace(at, 6, *execValueFor(path));
        }
        if (std::size_t at = entry.find("<path>"); at != std::string::npos) {
            entry.replace(at, 6, *tryExecValueFor(path));
        }
        scratch.write(entryFile(), entry);
        EXPECT_EQ(items.status(), c.status) << c.description;
    }
}

// Switched off in the desktop's own settings: the user's choice, which registering never undoes.
TEST_F(XdgAutostartTest, AnEntrySwitchedOffByTheUserIsNeverSwitchedBackOn) {
    const std::string path = program("OrvaneKeyturn");
    XdgAutostartLoginItems items(configHome(), path);
    for (const char* off : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        const std::string entry =
            "[Desktop Entry]\nExec=" + *execValueFor(path) + "\n" + off + "\n";
        scratch.write(entryFile(), entry);
        ASSERT_EQ(items.status(), LoginItemStatus::requiresApproval) << off;
        std::optional<platform::LoginItemError> error = items.registerItem();
        ASSERT_TRUE(error.has_value()) << off;
        EXPECT_NE(error->localizedDescription.find("startup applications settings"),
                  std::string::npos)
            << error->localizedDescription;
        EXPECT_EQ(scratch.read(entryFile()), entry) << off;
        EXPECT_EQ(items.unregisterItem(), std::nullopt) << off;
        EXPECT_EQ(items.status(), LoginItemStatus::notRegistered) << off;
    }
}

TEST_F(XdgAutostartTest, AFifoInPlaceOfTheEntryIsNeverOpened) {
    std::filesystem::create_directories(scratch.path("config/autostart"));
    ASSERT_EQ(::mkfifo(scratch.path(entryFile()).c_str(), 0600), 0);
    XdgAutostartLoginItems items(configHome(), program("OrvaneKeyturn"));
    EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(items.registerItem(), std::nullopt);
    EXPECT_EQ(items.status(), LoginItemStatus::enabled);
}

TEST_F(XdgAutostartTest, WithoutAHomeThereIsNoEntryToRegister) {
    XdgAutostartLoginItems items("", program("OrvaneKeyturn"));
    EXPECT_EQ(items.status(), LoginItemStatus::notFound);
    std::optional<platform::LoginItemError> error = items.registerItem();
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->localizedDescription.find("No autostart folder"), std::string::npos);
}

TEST_F(XdgAutostartTest, AProgramThatIsGoneIsNotFoundAndCannotBeRegistered) {
    XdgAutostartLoginItems items(configHome(), scratch.path("bin/gone"));
    EXPECT_EQ(items.status(), LoginItemStatus::notFound);
    std::optional<platform::LoginItemError> error = items.registerItem();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->localizedDescription,
              scratch.path("bin/gone") + ": No such file or directory");
}

TEST_F(XdgAutostartTest, AFailureNamesThePathAndTheSystemsReason) {
    scratch.write("config/autostart", "a file where the directory should be");
    XdgAutostartLoginItems items(configHome(), program("OrvaneKeyturn"));
    std::optional<platform::LoginItemError> error = items.registerItem();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->localizedDescription, configHome() + "/autostart: Not a directory");
}

// No character of a path may change what the desktop runs: each path is parsed back by the
// desktop's rules into exactly itself.
TEST_F(XdgAutostartTest, OddProgramPathsRoundTripThroughTheEntry) {
    const char* names[] = {
        "plain",       "with blank",     "two  blanks ", "quote\"d", "single'quote",
        "back\\slash", "trailing\\",     "dollar$HOME",  "${HOME}",  "percent%U",
        "%%",          "back`tick`",     "semi;colon&",  "tab\\t",   "\\s",
        "ünïcode ☃",   "mix \\\" $ % `",
    };
    for (const char* name : names) {
        std::string path = program(name);
        XdgAutostartLoginItems items(configHome(), path);
        ASSERT_EQ(items.registerItem(), std::nullopt) << name;
        EXPECT_EQ(parseExecValue(execOfEntry()), Arguments{path}) << name;
        EXPECT_EQ(parseStringValue(valueInEntry("TryExec")), path) << name;
        // GLib looks for the program before it undoes the doubled percent sign of Exec, so it
        // starts no program whose path holds one, whoever wrote the entry.
        if (std::string_view(name).find('%') == std::string_view::npos) {
            EXPECT_EQ(programGLibStarts(), path) << name;
        }
        EXPECT_EQ(items.status(), LoginItemStatus::enabled) << name;
    }
}

// GLib, which GNOME and others start autostart entries with, starts the program while it is
// there and ignores the entry once it is gone, as after the package was removed.
TEST_F(XdgAutostartTest, AnEntryWhoseProgramIsGoneIsIgnoredByTheDesktop) {
    const std::string path = program("with blank\\");
    ASSERT_EQ(XdgAutostartLoginItems(configHome(), path).registerItem(), std::nullopt);
    EXPECT_EQ(programGLibStarts(), path);

    std::filesystem::remove(path);
    EXPECT_EQ(programGLibStarts(), std::nullopt);
}

TEST(DesktopEntryTryExec, EscapesOnlyWhatAStringValueNeeds) {
    const std::pair<const char*, const char*> cases[] = {
        {"/x/a b", R"(/x/a\sb)"}, {"/x/a\\b", R"(/x/a\\b)"},    {"/x/100%", "/x/100%"},
        {"/x/\"$`'", "/x/\"$`'"}, {"/x/ende ", R"(/x/ende\s)"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(tryExecValueFor(path), expected) << path;
        EXPECT_EQ(parseStringValue(expected), path) << path;
    }
    EXPECT_EQ(tryExecValueFor("/x/line\nbreak"), std::nullopt);
}

struct InstalledCase {
    const char* description;
    const char* command;  // what is at <prefix>/bin/orvane-keyturn: "link:TARGET", "file" or ""
    bool startsCommand;
};

// Installed, the entry starts the command when it leads to this very executable; anything else
// keeps the executable's own path.
TEST_F(XdgAutostartTest, AnInstalledProgramIsStartedByItsCommand) {
    const std::string executable =
        "usr/lib/orvane-keyturn/OrvaneKeyturn.app/Contents/MacOS/OrvaneKeyturn";
    const InstalledCase cases[] = {
        {"relative link",
         "link:../lib/orvane-keyturn/OrvaneKeyturn.app/Contents/MacOS/OrvaneKeyturn", true},
        {"absolute link", "link:<executable>", true},
        {"link to another program", "link:../lib/other", false},
        {"dangling link", "link:../lib/gone", false},
        {"a copy", "file", false},
        {"no command", "", false},
    };
    for (const InstalledCase& c : cases) {
        testing::ScratchDirectory root;
        const std::string path = root.write(executable, "#!/bin/sh\n");
        root.write("usr/lib/other", "#!/bin/sh\n");
        const std::string command = root.path("usr/bin/orvane-keyturn");
        std::string what = c.command;
        if (what.starts_with("link:")) {
            std::string target = what.substr(5) == "<executable>" ? path : what.substr(5);
            std::filesystem::create_directories(root.path("usr/bin"));
            std::filesystem::create_symlink(target, command);
        } else if (what == "file") {
            root.write("usr/bin/orvane-keyturn", "#!/bin/sh\n");
        }
        XdgAutostartLoginItems items(configHome(), path);
        ASSERT_EQ(items.registerItem(), std::nullopt) << c.description;
        EXPECT_EQ(parseExecValue(execOfEntry()), Arguments{c.startsCommand ? command : path})
            << c.description;
        EXPECT_EQ(items.status(), LoginItemStatus::enabled) << c.description;
    }
}

// An entry written before the command existed starts the executable's own path; from the
// installed package it no longer counts as ours, so the next start rewrites it.
TEST_F(XdgAutostartTest, AnEntryForTheResolvedPathIsNotOursOnceInstalled) {
    const std::string path = scratch.write(
        "usr/lib/orvane-keyturn/OrvaneKeyturn.app/Contents/MacOS/OrvaneKeyturn", "#!/bin/sh\n");
    scratch.write(entryFile(), "[Desktop Entry]\nExec=" + *execValueFor(path) + "\n");
    std::filesystem::create_directories(scratch.path("usr/bin"));
    std::filesystem::create_symlink(path, scratch.path("usr/bin/orvane-keyturn"));
    EXPECT_EQ(XdgAutostartLoginItems(configHome(), path).status(), LoginItemStatus::notRegistered);
}

TEST(DesktopEntryExec, QuotesByTheDesktopEntryRules) {
    const std::pair<const char*, const char*> cases[] = {
        {"/x/a b", R"("/x/a b")"},     {"/x/a\"b", R"("/x/a\\"b")"},
        {"/x/a\\b", R"("/x/a\\\\b")"}, {"/x/$HOME", R"("/x/\\$HOME")"},
        {"/x/a`b", R"("/x/a\\`b")"},   {"/x/100%", R"("/x/100%%")"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(execValueFor(path), expected) << path;
    }
}

TEST(DesktopEntryExec, ParsesCommandsWrittenByOthers) {
    const std::pair<const char*, std::optional<Arguments>> cases[] = {
        {"/usr/bin/x --flag", Arguments{"/usr/bin/x", "--flag"}},
        {"/usr/bin/x %U", Arguments{"/usr/bin/x"}},
        {"\"/a b/x\"  c", Arguments{"/a b/x", "c"}},
        {R"("/a\\\\b")", Arguments{"/a\\b"}},
        {R"(/a\sb)", Arguments{"/a", "b"}},
        {"\"\"", Arguments{""}},
        {"\"/x", std::nullopt},
    };
    for (const auto& [exec, expected] : cases) {
        EXPECT_EQ(parseExecValue(exec), expected) << exec;
    }
}

TEST_F(XdgAutostartTest, APathWithAControlCharacterIsRefusedAndNothingIsWritten) {
    for (const char* name : {"line\nbreak", "tab\there", "return\r", "bell\x07", "delete\x7f"}) {
        XdgAutostartLoginItems items(configHome(), program(name));
        std::optional<platform::LoginItemError> error = items.registerItem();
        ASSERT_TRUE(error.has_value()) << name;
        EXPECT_EQ(error->localizedDescription.find('\n'), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(scratch.path(entryFile()))) << name;
    }
}

}  // namespace
}  // namespace keyturn
