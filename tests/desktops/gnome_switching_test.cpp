// GNOME's input sources in a headless GNOME Shell session (run_with_desktop.sh gnome): the
// provider installs its shell extension, fails clearly until the shell has loaded it, then
// switches the shell's sources, read back from the shell.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "desktop_session.h"
#include "platform/linux/input_sources/dbus/bounded_calls.h"
#include "platform/linux/input_sources/gnome/gnome_input_sources.h"
#include "platform/linux/input_sources/gnome/gsettings_values.h"
#include "platform/linux/input_sources/gnome/shell_extension.h"

namespace keyturn::testing {
namespace {

namespace gnome = platform::input_sources::gnome;

// The shell's current source, as our extension reads it from the shell.
std::string shellCurrent() {
    platform::input_sources::dbus::BoundedCalls extension(
        QDBusConnection::sessionBus(), gnome::kExtensionService, gnome::kExtensionPath,
        gnome::kExtensionInterface);
    const auto reply = extension.call("Current");
    return reply && reply->size() == 2 ? "switched gnome:" + (*reply)[0].toString().toStdString() +
                                             ":" + (*reply)[1].toString().toStdString()
                                       : "none";
}

// Stops the shell and starts it again, as logging in again would; its Xwayland comes back on
// the display the session names.
void restartShell() {
    const std::string session = std::getenv("KEYTURN_TEST_SESSION");
    ASSERT_TRUE(run(session + "/restart-desktop"));
    std::string display;
    std::ifstream(session + "/display") >> display;
    setenv("DISPLAY", display.c_str(), 1);
}

void setShellSources(const std::string& sources) {
    ASSERT_TRUE(run("gsettings set org.gnome.desktop.input-sources sources \"" + sources + "\""));
}

std::size_t sourceCount(platform::InputSourceService& provider) {
    return provider.enabledKeyboardInputSources()
        .value_or(std::vector<platform::InputSource>{})
        .size();
}

TEST(GnomeSwitching, TheExtensionIsInstalledThenSwitchesOnceTheShellHasLoadedIt) {
    std::unique_ptr<platform::InputSourceService> provider;
    {
        // The session's X connections end with the shell that serves them, so each shell gets
        // a session of its own; the provider lives on across the restart, as it does when
        // GNOME Shell restarts on X11.
        DesktopSession session;
        ASSERT_TRUE(gnome::gnomeCandidate(kResources).present());
        provider = gnome::gnomeCandidate(kResources).make();
        session.useProvider(*provider);

        // Installed and enabled for the user, with one line saying so and what is left to do.
        ASSERT_FALSE(session.notices.empty());
        EXPECT_EQ(session.notices.front(), "log.gnomeExtensionInstalled");
        const std::string installed = std::string(std::getenv("XDG_DATA_HOME")) +
                                      "/gnome-shell/extensions/" + gnome::kExtensionUuid;
        EXPECT_TRUE(std::filesystem::exists(installed + "/extension.js"));
        const auto enabled = gnome::readStrings("org.gnome.shell", "enabled-extensions");
        ASSERT_TRUE(enabled);
        EXPECT_NE(std::find(enabled->begin(), enabled->end(), gnome::kExtensionUuid),
                  enabled->end());

        // The running shell does not load it: the switch fails and says why.
        EXPECT_EQ(session.switchFromUi(), "failed -50");
        EXPECT_EQ(session.notices.back(), "log.gnomeExtensionInactive");
    }

    restartShell();
    DesktopSession session;
    session.useProvider(*provider);
    // The shell starts its X11 services when the first X client connects and is busy for a
    // while; the chords begin once the extension answers within the providers' time limit.
    ASSERT_TRUE(session.attachToX());
    ASSERT_TRUE(DesktopSession::runUntil([] { return shellCurrent() != "none"; }));
    for (const char* expected : {"switched gnome:xkb:de+nodeadkeys", "switched gnome:xkb:fr",
                                 "switched gnome:xkb:us", "switched gnome:xkb:de+nodeadkeys"}) {
        EXPECT_EQ(session.chord(), expected);
        EXPECT_EQ(shellCurrent(), expected);
    }

    // A selection made while the list changes under it reports what the shell shows: a
    // switch, or a failure, never a switch that did not happen.
    setShellSources("[('xkb', 'us'), ('xkb', 'fr')]");
    const bool switched = selectNextInputSource();
    EXPECT_EQ(diagnosticLog.back(), switched ? shellCurrent() : "failed -50");
    diagnosticLog.clear();

    // The extension reports the new list, and the chords cycle it.
    ASSERT_TRUE(DesktopSession::runUntil([&] { return sourceCount(*provider) == 2; }));
    const std::string first = session.chord();
    EXPECT_EQ(first, shellCurrent());
    const std::string second = session.chord();
    EXPECT_EQ(second, shellCurrent());
    EXPECT_NE(first, second);
    for (const std::string& outcome : {first, second}) {
        EXPECT_TRUE(outcome == "switched gnome:xkb:us" || outcome == "switched gnome:xkb:fr")
            << outcome;
    }
}

}  // namespace
}  // namespace keyturn::testing
