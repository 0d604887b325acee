// GNOME's input sources in a headless GNOME Shell session (run_with_desktop.sh gnome): the
// provider installs its shell extension, fails clearly until the shell has loaded it, then
// switches the shell's sources; every switch reported is checked against the layout the shell's
// keyboard types in and IBus's global engine, read from the shell and IBus's daemon themselves,
// and one IBus cannot make is reported failed.

#include <QDBusMessage>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

#include "desktop_session.h"
#include "platform/linux/input_sources/dbus/bounded_calls.h"
#include "platform/linux/input_sources/dbus/reply_values.h"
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

// The types of the shell's sources, in order, as our extension lists them.
std::vector<std::string> shellSourceTypes() {
    platform::input_sources::dbus::BoundedCalls extension(
        QDBusConnection::sessionBus(), gnome::kExtensionService, gnome::kExtensionPath,
        gnome::kExtensionInterface);
    const auto reply = extension.call("List");
    return reply && !reply->isEmpty()
               ? platform::input_sources::dbus::firstStringsOfStructures(reply->first(), 2)
               : std::vector<std::string>{};
}

// The value of JavaScript evaluated in the shell, as JSON text, or none on an error; the
// session's shell runs in unsafe mode, which lets it evaluate code sent on the bus.
std::optional<QString> shellEval(const QString& code) {
    QDBusMessage eval = QDBusMessage::createMethodCall("org.gnome.Shell", "/org/gnome/Shell",
                                                       "org.gnome.Shell", "Eval");
    eval.setArguments({code});
    const QList<QVariant> answer =
        QDBusConnection::sessionBus().call(eval, QDBus::Block, 5000).arguments();
    if (answer.size() != 2 || !answer[0].toBool()) {
        return std::nullopt;
    }
    return answer[1].toString();
}

// The layout the shell's keyboard types in now, told by what it makes of a key: the key right
// of L on a US keyboard, pressed on a virtual keyboard of the shell's own seat, and its symbol
// taken where the shell first sees its input events, before any window or input method. The
// symbol is ";" in the US layout, "ö" in the German and "m" in the French; other answers are
// given as they came.
std::string layoutTyping() {
    const bool sent = shellEval(R"(
        const {Clutter, GLib} = imports.gi;
        globalThis.keyturnTyping ??= {
            keyboard: Clutter.get_default_backend().get_default_seat().create_virtual_device(
                Clutter.InputDeviceType.KEYBOARD_DEVICE),
            filter: Clutter.Event.add_filter(null, event => {
                if (event.type() === Clutter.EventType.KEY_PRESS)
                    keyturnTyping.symbols.push(event.get_key_symbol());
                return Clutter.EVENT_PROPAGATE;
            }),
        };
        keyturnTyping.symbols = [];
        for (const state of [Clutter.KeyState.PRESSED, Clutter.KeyState.RELEASED])
            keyturnTyping.keyboard.notify_key(GLib.get_monotonic_time(), 39, state);
    )")
                          .has_value();
    std::optional<QString> symbols;
    const bool typed = sent && DesktopSession::runUntil([&] {
                           symbols = shellEval("keyturnTyping.symbols[0] ?? null");
                           return symbols && *symbols != "null";
                       });
    if (!typed) {
        return "nothing typed";
    }
    const std::map<QString, std::string> layouts = {{"59", "us"}, {"246", "de"}, {"109", "fr"}};
    return layouts.contains(*symbols) ? layouts.at(*symbols) : "symbol " + symbols->toStdString();
}

// The layout the keyboard types in once the switch so reported is done.
std::string layoutAfter(const std::string& outcome) {
    static const std::map<std::string, std::string> layouts = {
        {"switched gnome:xkb:us", "us"},
        {"switched gnome:xkb:de+nodeadkeys", "de"},
        {"switched gnome:xkb:fr", "fr"},
        // The shell puts an IBus engine's layout in the keymap as well.
        {"switched gnome:ibus:xkb:fr::fra", "fr"}};
    return layouts.contains(outcome) ? layouts.at(outcome) : "no layout after " + outcome;
}

// The first line a shell command prints, without its line end.
std::string firstLineOf(const std::string& command) {
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
    std::array<char, 256> line{};
    if (!pipe || std::fgets(line.data(), line.size(), pipe.get()) == nullptr) {
        return "";
    }
    std::string text = line.data();
    return text.substr(0, text.find('\n'));
}

// IBus's global engine, as its daemon says (the shell's daemon, found by the display).
std::string ibusEngine() {
    return firstLineOf("timeout 5 ibus engine 2>/dev/null");
}

// The shell's IBus daemon stopped or let go on again, as a daemon that hangs would be.
bool signalIbus(const char* signal) {
    // The bracket keeps the pattern from matching the command line of the shell running it.
    return run(std::string("kill -") + signal + " \"$(pgrep -n -f '[i]bus-daemon .*--xim')\"");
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

        // The running shell does not load it: the switch fails, says why, and the keyboard
        // stays in its first layout.
        ASSERT_EQ(layoutTyping(), "us");
        EXPECT_EQ(session.switchFromUi(), "failed -50");
        EXPECT_EQ(session.notices.back(), "log.gnomeExtensionInactive");
        EXPECT_EQ(layoutTyping(), "us");
    }

    restartShell();
    DesktopSession session;
    session.useProvider(*provider);
    // The shell starts its X11 services when the first X client connects and is busy for a
    // while; the chords begin once the extension answers within the providers' time limit.
    ASSERT_TRUE(session.attachToX());
    ASSERT_TRUE(DesktopSession::runUntil([] { return shellCurrent() != "none"; }));
    // The shell sets its plain echoing IBus engine for a keyboard layout.
    constexpr const char* kLayoutEngine = "xkb:us::eng";
    for (const char* expected : {"switched gnome:xkb:de+nodeadkeys", "switched gnome:xkb:fr",
                                 "switched gnome:xkb:us", "switched gnome:xkb:de+nodeadkeys"}) {
        EXPECT_EQ(session.chord(), expected);
        EXPECT_EQ(layoutTyping(), layoutAfter(expected));
        EXPECT_EQ(shellCurrent(), expected);
        EXPECT_EQ(ibusEngine(), kLayoutEngine);
    }
    // The name the shell shows for the source, through the extension.
    const auto current = provider->currentKeyboardInputSource();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->localizedName, "German (no dead keys)");

    // A selection made while the list changes under it reports what the shell shows: a
    // switch, or a failure, never a switch that did not happen.
    setShellSources("[('xkb', 'us'), ('xkb', 'fr')]");
    const bool switched = selectNextInputSource();
    EXPECT_EQ(diagnosticLog.back(), switched ? shellCurrent() : "failed -50");
    if (switched) {
        EXPECT_EQ(layoutTyping(), layoutAfter(shellCurrent()));
    }
    diagnosticLog.clear();

    // The extension reports the new list, and the chords cycle it.
    ASSERT_TRUE(DesktopSession::runUntil([&] { return sourceCount(*provider) == 2; }));
    const std::string first = session.chord();
    EXPECT_EQ(first, shellCurrent());
    EXPECT_EQ(layoutTyping(), layoutAfter(first));
    const std::string second = session.chord();
    EXPECT_EQ(second, shellCurrent());
    EXPECT_EQ(layoutTyping(), layoutAfter(second));
    EXPECT_NE(first, second);
    for (const std::string& outcome : {first, second}) {
        EXPECT_TRUE(outcome == "switched gnome:xkb:us" || outcome == "switched gnome:xkb:fr")
            << outcome;
    }

    // An IBus source is switched once IBus's engine is the source's.
    setShellSources("[('xkb', 'us'), ('ibus', 'xkb:fr::fra')]");
    ASSERT_TRUE(DesktopSession::runUntil([] {
        return shellSourceTypes() == std::vector<std::string>{"xkb", "ibus"};
    }));
    ASSERT_TRUE(DesktopSession::runUntil([&] { return sourceCount(*provider) == 2; }));
    const std::map<std::string, std::string> engines = {
        {"switched gnome:xkb:us", kLayoutEngine},
        {"switched gnome:ibus:xkb:fr::fra", "xkb:fr::fra"}};
    std::set<std::string> outcomes;
    for (int chord = 0; chord < 2; ++chord) {
        const std::string outcome = session.chord();
        ASSERT_TRUE(engines.contains(outcome)) << outcome;
        EXPECT_EQ(shellCurrent(), outcome);
        EXPECT_EQ(ibusEngine(), engines.at(outcome));
        EXPECT_EQ(layoutTyping(), layoutAfter(outcome));
        outcomes.insert(outcome);
    }
    EXPECT_EQ(outcomes.size(), engines.size());

    // While IBus does not answer, the switch is reported failed, though the shell already
    // names the source current; the engine changes once IBus goes on.
    const std::string before = shellCurrent();
    const auto next = std::find_if(engines.begin(), engines.end(),
                                   [&](const auto& source) { return source.first != before; });
    ASSERT_TRUE(signalIbus("STOP"));
    EXPECT_EQ(session.switchFromUi(), "failed -50");
    EXPECT_EQ(shellCurrent(), next->first);
    // The shell changes the keymap before it asks IBus: the keyboard types in the new source's
    // layout already, though the switch is not done.
    EXPECT_TRUE(
        DesktopSession::runUntil([&] { return layoutTyping() == layoutAfter(next->first); }));
    ASSERT_TRUE(signalIbus("CONT"));
    EXPECT_TRUE(DesktopSession::runUntil([&] { return ibusEngine() == next->second; }));
}

}  // namespace
}  // namespace keyturn::testing
