// GNOME's input sources in a headless GNOME Shell session (run_with_desktop.sh gnome): the
// provider installs its shell extension, fails clearly until the shell has loaded it, then
// switches the shell's sources, read back from the shell.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "desktop_session.h"
#include "platform/linux/input_sources/dbus/session_bus_call.h"
#include "platform/linux/input_sources/gnome/gnome_input_sources.h"
#include "platform/linux/input_sources/gnome/gsettings_values.h"
#include "platform/linux/input_sources/gnome/shell_extension.h"

namespace keyturn::testing {
namespace {

namespace gnome = platform::input_sources::gnome;

const std::string kResources = KEYTURN_BINARY_DIR "/OrvaneKeyturn.app/Contents/Resources";

// The shell's current source, as our extension reads it from the shell.
std::string shellCurrent() {
    const auto reply = platform::input_sources::callOnSessionBus(
        {gnome::kExtensionService, gnome::kExtensionPath, gnome::kExtensionInterface, "Current"});
    return reply && reply->size() == 2 ? "switched gnome:" + (*reply)[0].toString().toStdString() +
                                             ":" + (*reply)[1].toString().toStdString()
                                       : "none";
}

void restartShell() {
    ASSERT_TRUE(run(std::string(std::getenv("KEYTURN_TEST_SESSION")) + "/restart-desktop"));
    const std::string display = std::string(std::getenv("KEYTURN_TEST_SESSION")) + "/display";
    std::ifstream file(display);
    std::string name;
    file >> name;
    setenv("DISPLAY", name.c_str(), 1);
}

TEST(GnomeSwitching, TheExtensionIsInstalledThenSwitchesOnceTheShellHasLoadedIt) {
    DesktopSession session;
    ASSERT_TRUE(gnome::gnomeCandidate(kResources).present());
    auto provider = gnome::gnomeCandidate(kResources).make();
    session.useProvider(*provider);

    // Installed and enabled for the user, with one line saying so and what is left to do.
    EXPECT_EQ(session.notices.front(), "log.gnomeExtensionInstalled");
    const std::string installed = std::string(std::getenv("XDG_DATA_HOME")) +
                                  "/gnome-shell/extensions/" + gnome::kExtensionUuid;
    EXPECT_TRUE(std::filesystem::exists(installed + "/extension.js"));
    const auto enabled = gnome::readStrings("org.gnome.shell", "enabled-extensions");
    ASSERT_TRUE(enabled);
    EXPECT_NE(std::find(enabled->begin(), enabled->end(), gnome::kExtensionUuid), enabled->end());

    // The running shell does not load it: the switch fails and says why.
    EXPECT_EQ(session.switchFromUi(), "failed -50");
    EXPECT_EQ(session.notices.back(), "log.gnomeExtensionInactive");

    restartShell();
    ASSERT_TRUE(DesktopSession::runUntil([] { return shellCurrent() != "none"; }));
    ASSERT_TRUE(session.attachToX());
    for (const char* expected : {"switched gnome:xkb:de+nodeadkeys", "switched gnome:xkb:fr",
                                 "switched gnome:xkb:us", "switched gnome:xkb:de+nodeadkeys"}) {
        EXPECT_EQ(session.chord(), expected);
        EXPECT_EQ(shellCurrent(), expected);
    }

    // A list changed in the settings reaches the shell, the extension says so, and the next
    // chord cycles the new list.
    ASSERT_TRUE(
        run("gsettings set org.gnome.desktop.input-sources sources "
            "\"[('xkb', 'fr'), ('xkb', 'us')]\""));
    DesktopSession::runUntil([] { return false; });
    const std::string first = session.chord();
    const std::string second = session.chord();
    EXPECT_NE(first, second);
    EXPECT_EQ(second, shellCurrent());
}

}  // namespace
}  // namespace keyturn::testing
