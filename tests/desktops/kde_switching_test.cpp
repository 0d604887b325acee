// Plasma's own layouts in a KWin session (run_with_desktop.sh kde): chords through Xwayland
// switch KWin's layout, read back from KWin itself.

#include <QDBusArgument>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

#include "desktop_session.h"
#include "platform/linux/input_sources/dbus/bounded_calls.h"
#include "platform/linux/input_sources/dbus/service_presence.h"
#include "platform/linux/input_sources/kde/kde_keyboard_layouts.h"
#include "platform/linux/input_sources/provider_chain.h"
#include "platform/linux/input_sources/session_candidates.h"

namespace keyturn::testing {
namespace {

namespace dbus = platform::input_sources::dbus;

// KWin's layout service, asked directly.
dbus::BoundedCalls::Reply callKwin(const char* method, const QList<QVariant>& arguments = {}) {
    dbus::BoundedCalls kwin(QDBusConnection::sessionBus(), "org.kde.keyboard", "/Layouts",
                            "org.kde.KeyboardLayouts");
    return kwin.call(method, arguments);
}

bool kwinOnTheBus() {
    return dbus::nameHasOwner(QDBusConnection::sessionBus(), "org.kde.keyboard");
}

// KWin's active layout index, asked of KWin.
int kwinActive() {
    const auto reply = callKwin("getLayout");
    return reply ? static_cast<int>(reply->first().toUInt()) : -1;
}

int kwinLayoutCount() {
    const auto reply = callKwin("getLayoutsList");
    if (!reply) {
        return 0;
    }
    int count = 0;
    const auto list = reply->first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString a, b, c;
        list.beginStructure();
        list >> a >> b >> c;
        list.endStructure();
        ++count;
    }
    list.endArray();
    return count;
}

// Rewrites Plasma's keyboard settings and asks KWin to read them again, as the settings
// module does; waits until KWin has the new list (or, for one layout, has left the bus: KWin
// offers its layout service only while there is more than one layout).
void setKwinLayouts(const std::string& layouts, const std::string& variants, int count) {
    std::ofstream(std::string(std::getenv("XDG_CONFIG_HOME")) + "/kxkbrc")
        << "[Layout]\nLayoutList=" << layouts << "\nVariantList=" << variants << "\nUse=true\n";
    ASSERT_TRUE(run("dbus-send --session --type=signal /Layouts org.kde.keyboard.reloadConfig"));
    EXPECT_TRUE(DesktopSession::runUntil([&] {
        return count == 1 ? !kwinOnTheBus() : kwinLayoutCount() == count;
    })) << "KWin did not take the layouts "
        << layouts;
}

TEST(KdeSwitching, ChordsCycleTheListKwinHasEvenAfterItChanges) {
    DesktopSession session;
    ASSERT_TRUE(platform::input_sources::kde::kdeCandidate().present());
    auto provider = platform::input_sources::kde::kdeCandidate().make();
    session.useProvider(*provider);
    ASSERT_TRUE(session.attachToX());

    struct Step {
        const char* outcome;
        int active;
    };
    for (const Step& step : {Step{"switched kde:de(nodeadkeys)", 1}, Step{"switched kde:fr", 2},
                             Step{"switched kde:us", 0}, Step{"switched kde:de(nodeadkeys)", 1}}) {
        EXPECT_EQ(session.chord(), step.outcome);
        EXPECT_EQ(kwinActive(), step.active);
    }
    // KWin's long name of a layout is its description, the name people read.
    const auto current = provider->currentKeyboardInputSource();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->localizedName, "German (no dead keys)");

    // A layout chosen outside (KWin's own shortcut, another program) is where the next chord
    // starts: KWin's announcement of it reaches the provider.
    ASSERT_TRUE(callKwin("setLayout", {QVariant::fromValue(2u)}));
    EXPECT_TRUE(DesktopSession::runUntil([&] {
        const auto current = provider->currentKeyboardInputSource();
        return current && current->identifier == "kde:fr";
    }));
    EXPECT_EQ(session.chord(), "switched kde:us");
    EXPECT_EQ(kwinActive(), 0);

    // A changed list is taken at the next chord.
    setKwinLayouts("us,fr", ",", 2);
    const std::string first = session.chord();
    const std::string second = session.chord();
    EXPECT_NE(first, second);
    for (const std::string& outcome : {first, second}) {
        EXPECT_TRUE(outcome == "switched kde:us" || outcome == "switched kde:fr") << outcome;
    }
    EXPECT_EQ(second, kwinActive() == 0 ? "switched kde:us" : "switched kde:fr");
}

std::string kwinActiveOutcome() {
    static const char* const kNames[] = {"switched kde:us", "switched kde:de(nodeadkeys)"};
    const int active = kwinActive();
    return active >= 0 && active < 2 ? kNames[active] : "none";
}

// What the provider takes as the current layout, after a switch or a failed one, is what KWin
// itself shows.
void expectKwinShowsWhatTheProviderSays(platform::InputSourceService& provider) {
    const auto current = provider.currentKeyboardInputSource();
    ASSERT_TRUE(current.has_value());
    const std::string identifier = current->identifier.value_or("");
    EXPECT_EQ(static_cast<int>(current->handle), kwinActive()) << identifier;
    EXPECT_EQ("switched " + identifier, kwinActiveOutcome());
}

// Whatever the provider has heard of the change when it selects, what it reports is what
// KWin shows: a switch, or a failure (the provider still holding three layouts selects the
// third, which KWin refuses) that left KWin on the layout the provider then reports, never a
// switch that did not happen.
TEST(KdeSwitching, ASelectionWhileTheListChangesReportsWhatKwinShows) {
    DesktopSession session;
    setKwinLayouts("us,de,fr", ",nodeadkeys,", 3);
    auto provider = platform::input_sources::kde::kdeCandidate().make();
    session.useProvider(*provider);
    ASSERT_EQ(session.switchFromUi(), "switched kde:de(nodeadkeys)");

    setKwinLayouts("us,de", ",nodeadkeys", 2);
    const int before = kwinActive();
    const bool switched = selectNextInputSource();
    EXPECT_EQ(diagnosticLog.back(), switched ? kwinActiveOutcome() : "failed -50");
    EXPECT_TRUE(switched || kwinActive() == before) << "KWin moved on a failed selection";
    expectKwinShowsWhatTheProviderSays(*provider);
    diagnosticLog.clear();
    const std::string next = session.switchFromUi();
    EXPECT_EQ(next, kwinActiveOutcome());
}

// The session's chain follows KWin's layout service: KWin offers it only while there is more
// than one layout, so with one layout the chain falls back to the XKB groups of the session's
// Xwayland, and takes Plasma's layouts again once the service is back.
TEST(KdeSwitching, TheChainFollowsTheServiceLeavingAndComingBack) {
    DesktopSession session;
    setKwinLayouts("us,de,fr", ",nodeadkeys,", 3);
    platform::input_sources::ProviderChain chain(
        platform::input_sources::sessionCandidates(kResources), std::nullopt);
    session.useProvider(chain);
    ASSERT_TRUE(DesktopSession::runUntil([&] { return chain.chosenName() == "kde"; }));
    ASSERT_EQ(session.switchFromUi(), "switched kde:de(nodeadkeys)");

    setKwinLayouts("us", "", 1);
    ASSERT_TRUE(DesktopSession::runUntil([&] { return chain.chosenName() == "xkb"; }));
    // The keymap KWin hands its Xwayland calls its one group "(unnamed)".
    EXPECT_EQ(session.switchFromUi(), "switched xkb:(unnamed)");

    setKwinLayouts("us,fr", ",", 2);
    ASSERT_TRUE(DesktopSession::runUntil([&] { return chain.chosenName() == "kde"; }));
    const std::string outcome = session.switchFromUi();
    EXPECT_EQ(outcome, kwinActive() == 0 ? "switched kde:us" : "switched kde:fr");
    EXPECT_EQ(std::count(session.notices.begin(), session.notices.end(), "log.inputSourcesChosen"),
              3);
}

}  // namespace
}  // namespace keyturn::testing
