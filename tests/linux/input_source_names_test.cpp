// What the providers read from outside, on recorded texts: fcitx5's hot keys against the
// chosen combination, the layouts of a keymap's symbols name, where IBus's daemon says it is;
// and which folder Hyprland's sockets are trusted in.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/linux/input_sources/fcitx5/fcitx5_hot_keys.h"
#include "platform/linux/input_sources/hyprland/hyprland_keyboard_layouts.h"
#include "platform/linux/input_sources/ibus/daemon_handshake.h"
#include "platform/linux/input_sources/ibus/ibus_address.h"
#include "platform/linux/input_sources/xkb/keymap_names.h"
#include "scratch_directory.h"

namespace keyturn::platform::input_sources {
namespace {

TEST(Fcitx5HotKeysTest, FindsTheHotKeysThatFireOnTheTwoKeysOfTheCombination) {
    const std::vector<std::string> hotKeys{"Control+Shift_L",    "Control+Shift_R", "Shift+Super_L",
                                           "Alt+Shift_R",        "Control+space",   "Shift_L",
                                           "Control+Alt+Shift_L"};
    struct Case {
        const char* shift;
        const char* key2;
        std::vector<std::string> firing;
    };
    const Case cases[] = {
        {"AnyShift", "ControlAny", {"Control+Shift_L", "Control+Shift_R"}},
        {"LeftShift", "ControlRight", {"Control+Shift_L"}},
        {"RightShift", "ControlLeft", {"Control+Shift_R"}},
        {"AnyShift", "CommandLeft", {"Shift+Super_L"}},
        {"AnyShift", "CommandRight", {}},
        {"RightShift", "OptionAny", {"Alt+Shift_R"}},
        {"LeftShift", "OptionLeft", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shift) + "+" + c.key2);
        EXPECT_EQ(fcitx5::hotKeysFiringOnCombination(hotKeys, c.shift, c.key2), c.firing);
    }
}

TEST(KeymapNamesTest, TakesEachGroupsLayoutFromTheSymbolsName) {
    struct Case {
        const char* symbols;
        unsigned groups;
        std::vector<std::string> layouts;
    };
    const Case cases[] = {
        {"pc+us+de:2+fr:3+inet(evdev)", 3, {"us", "de", "fr"}},
        {"pc+us(dvorak)+de(nodeadkeys):2+inet(evdev)+group(ctrl_shift_toggle)",
         2,
         {"us(dvorak)", "de(nodeadkeys)"}},
        {"pc+ru+ua(homophonic):2+inet(evdev)+level3(ralt_switch)", 2, {"ru", "ua(homophonic)"}},
        {"pc+jp+inet(evdev)", 1, {"jp"}},
        {"pc+us+inet(evdev)", 2, {"us", ""}},
        {"my_own_keymap", 1, {"my_own_keymap"}},
        {"", 2, {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbols);
        EXPECT_EQ(xkb::layoutsFromSymbolsName(c.symbols, c.groups), c.layouts);
    }
}

TEST(IbusAddressTest, NamesTheDaemonsFileAfterTheMachineHostAndDisplay) {
    ibus::AddressEnvironment environment;
    environment.configHome = "/home/u/.config";
    environment.machineId = "abc";
    struct Case {
        std::optional<std::string> display;
        std::optional<std::string> wayland;
        std::optional<std::string> file;
        std::string path;
    };
    const Case cases[] = {
        {":0", std::nullopt, std::nullopt, "/home/u/.config/ibus/bus/abc-unix-0"},
        {":12.0", std::nullopt, std::nullopt, "/home/u/.config/ibus/bus/abc-unix-12"},
        {"remote:3", std::nullopt, std::nullopt, "/home/u/.config/ibus/bus/abc-remote-3"},
        {":0", "wayland-1", std::nullopt, "/home/u/.config/ibus/bus/abc-unix-wayland-1"},
        {":0", std::nullopt, "/run/ibus-address", "/run/ibus-address"},
    };
    for (const auto& c : cases) {
        environment.display = c.display;
        environment.waylandDisplay = c.wayland;
        environment.ibusAddressFile = c.file;
        EXPECT_EQ(ibus::addressFilePath(environment), c.path);
    }
}

TEST(IbusAddressTest, ReadsTheAddressAndProcessFromTheFile) {
    const auto daemon = ibus::parseAddressFile(
        "# If the IBUS_ADDRESS environment variable is set, it will\n"
        "# be used rather than this file.\n"
        "IBUS_ADDRESS=unix:abstract=/tmp/dbus-x,guid=1\nIBUS_DAEMON_PID=4242\n");
    ASSERT_TRUE(daemon);
    EXPECT_EQ(daemon->address, "unix:abstract=/tmp/dbus-x,guid=1");
    EXPECT_EQ(daemon->pid, 4242);
    EXPECT_FALSE(ibus::parseAddressFile("IBUS_ADDRESS=\nIBUS_DAEMON_PID=\n")) << "a daemon gone";
}

TEST(IbusAddressTest, TheSocketOfTheDaemonsAddress) {
    struct Case {
        std::string address;
        std::optional<std::string> socket;
    };
    const Case cases[] = {
        {"unix:path=/run/user/1000/ibus/bus,guid=ab", "/run/user/1000/ibus/bus"},
        {"unix:guid=ab,path=/tmp/ibus", "/tmp/ibus"},
        {"unix:abstract=/tmp/dbus-x1,guid=ab", std::string(1, '\0') + "/tmp/dbus-x1"},
        {"tcp:host=localhost,port=1", std::nullopt},
        {"unix:tmpdir=/tmp", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ibus::socketOfAddress(c.address), c.socket) << c.address;
    }
}

// The runtime directory's folder when it is there; the old place only when it is the user's
// alone, as anyone may make folders under /tmp.
TEST(HyprlandSocketsTest, TheOldPlaceOnlyWhenNobodyElseCanWriteThere) {
    using std::filesystem::perms;
    struct Case {
        const char* name;
        bool runtimeFolder;
        std::optional<perms> oldFolder;
        bool oldChosen;
    };
    const Case cases[] = {
        {"runtime folder there", true, perms::owner_all, false},
        {"old folder of the user's alone", false, perms::owner_all, true},
        {"old folder anyone may write to", false, perms::all, false},
        {"old folder the group may write to", false, perms::owner_all | perms::group_all, false},
        {"no folder at all", false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::ScratchDirectory scratch;
        const std::string runtime = scratch.makeDirectory("runtime");
        if (c.runtimeFolder) {
            scratch.makeDirectory("runtime/hypr/sig");
        }
        const std::string oldRoot = scratch.makeDirectory("tmp-hypr");
        if (c.oldFolder) {
            std::filesystem::permissions(scratch.makeDirectory("tmp-hypr/sig"), *c.oldFolder);
        }
        const std::string folder = (c.oldChosen ? oldRoot : runtime + "/hypr") + "/sig";
        const auto sockets = hyprland::socketsFor("sig", runtime, oldRoot);
        EXPECT_EQ(sockets.requests, folder + "/.socket.sock");
        EXPECT_EQ(sockets.events, folder + "/.socket2.sock");
    }
}

}  // namespace
}  // namespace keyturn::platform::input_sources
