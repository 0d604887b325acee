// The windows and the status item on a real X server with a window manager (openbox), which
// the offscreen platform cannot stand in for: desktops, minimising, focus and a tray host that
// starts later. Run by tests/desktop/with_window_manager.sh under tests/e2e/run_with_xvfb.sh.

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QDBusConnection>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QtTest/QTest>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/qt/qt_menu.h"
#include "platform/linux/qt/qt_note.h"
#include "platform/linux/qt/x11_active_window.h"
#include "platform/linux/qt/x11_keyboard_state_notices.h"
#include "platform/linux/qt/x11_properties.h"
#include "switching/input_source_switching.h"
#include "ui/ui_test_fixture.h"

// After Qt: Xlib defines macros (None, Bool, Status) that Qt's headers use as names.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace keyturn::testing {
namespace {

// Generous: the machines running these are shared.
constexpr int kLimitMs = 10000;
// The desktop of a window shown on all of them.
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;

// The test's own view of the X server, as a pager or a panel has it.
class XView {
public:
    XView() : display_(XOpenDisplay(nullptr)) {}
    ~XView() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    XView(const XView&) = delete;
    XView& operator=(const XView&) = delete;

    Display* display() const { return display_; }
    ::Window root() const { return DefaultRootWindow(display_); }

    std::vector<unsigned long> property(::Window window, const char* name, Atom type) const {
        return platform::qt::longValuesOfProperty(display_, window, name, type);
    }

    // Format 32 comes back in longs, sign-extended: 0xFFFFFFFF reads as -1.
    std::optional<std::uint32_t> desktop(::Window window) const {
        const auto values = property(window, "_NET_WM_DESKTOP", XA_CARDINAL);
        return values.empty() ? std::nullopt
                              : std::optional(static_cast<std::uint32_t>(values.front()));
    }

    bool hasState(::Window window, const char* state) const {
        const auto states = property(window, "_NET_WM_STATE", XA_ATOM);
        return std::find(states.begin(), states.end(), atom(state)) != states.end();
    }

    // NormalState 1, IconicState 3; none while withdrawn.
    std::optional<unsigned long> wmState(::Window window) const {
        const auto values = property(window, "WM_STATE", atom("WM_STATE"));
        return values.empty() ? std::nullopt : std::optional(values.front());
    }

    bool isViewable(::Window window) const {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display_, window, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    }

    ::Window activeWindow() const {
        const auto values = property(root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return values.empty() ? 0 : values.front();
    }

    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

private:
    Display* display_;
};

::Window xWindowOf(const ui::Window& window) {
    return static_cast<::Window>(widgetOf(window)->winId());
}

class DesktopTest : public UiTest {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs on an X server";
        ASSERT_TRUE(x.display());
    }

    XView x;
};

TEST_F(DesktopTest, DiagnosticsIsOnEveryDesktopEachTimeItIsShown) {
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        chooseFromStatusMenu(0);
        ASSERT_TRUE(controller->aboutWindow);
        QTest::mouseClick(buttonTitled(*controller->aboutWindow, "Diagnostics"), Qt::LeftButton);
        ASSERT_TRUE(controller->diagnosticsWindow);
        const ::Window id = xWindowOf(*controller->diagnosticsWindow);

        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return x.wmState(id) == 1u && x.desktop(id) == kAllDesktops; }, kLimitMs))
            << "state " << x.wmState(id).value_or(0) << ", desktop " << x.desktop(id).value_or(0);
        QTest::keyClick(widgetOf(*controller->diagnosticsWindow), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return x.wmState(id) != 1u; }, kLimitMs));
    }
}

// The locked groups of the XKB state notifications that reach Qt's own connection, read from
// the 32 bytes of the wire form: the XKB kind in byte 1, the locked group in byte 18.
class QtKeyboardStateNotices : public QAbstractNativeEventFilter {
public:
    explicit QtKeyboardStateNotices(int xkbEventBase) : xkbEventBase_(xkbEventBase) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~QtKeyboardStateNotices() override {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    QtKeyboardStateNotices(const QtKeyboardStateNotices&) = delete;
    QtKeyboardStateNotices& operator=(const QtKeyboardStateNotices&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        const auto* bytes = static_cast<const unsigned char*>(message);
        if (type == "xcb_generic_event_t" && (bytes[0] & 0x7F) == xkbEventBase_ &&
            bytes[1] == XkbStateNotify) {
            lockedGroups.push_back(bytes[18]);
        }
        return false;
    }

    std::vector<int> lockedGroups;

private:
    int xkbEventBase_;
};

// Qt asks XKB for every state change; a press of Shift would wake its event thread ahead of the
// key tap. The notices come in the order of the requests that caused them.
TEST_F(DesktopTest, QtsConnectionHearsAGroupChangeButNoModifierPress) {
    int opcode = 0;
    int eventBase = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    ASSERT_TRUE(XkbQueryExtension(x.display(), &opcode, &eventBase, &error, &major, &minor));
    platform::qt::hearOnlyGroupAndLockChanges();
    QtKeyboardStateNotices notices(eventBase);
    const unsigned shiftL = XKeysymToKeycode(x.display(), XK_Shift_L);

    XTestFakeKeyEvent(x.display(), shiftL, True, CurrentTime);
    XTestFakeKeyEvent(x.display(), shiftL, False, CurrentTime);
    XkbLockGroup(x.display(), XkbUseCoreKbd, 1);
    XSync(x.display(), False);

    EXPECT_TRUE(QTest::qWaitFor([&] { return !notices.lockedGroups.empty(); }, kLimitMs));
    EXPECT_EQ(notices.lockedGroups, std::vector<int>{1});
    // Back to the first group, heard before the filter goes: no notice of this test reaches a
    // later one.
    XkbLockGroup(x.display(), XkbUseCoreKbd, 0);
    XSync(x.display(), False);
    EXPECT_TRUE(QTest::qWaitFor([&] { return notices.lockedGroups.size() == 2; }, kLimitMs));
}

// The windows of the application take no minimise button, so the window manager here (which
// honours that) minimises one made with the button; other window managers minimise any window.
// The menu's opener shows a window with makeKeyAndOrderFront.
TEST_F(DesktopTest, AMinimisedWindowBroughtToTheFrontComesBackOnTopWithTheFocus) {
    auto window =
        qtToolkit().makeWindow({0, 0, 300, 200}, ui::kWindowStyleTitled | ui::kWindowStyleClosable |
                                                     ui::kWindowStyleMiniaturizable);
    window->makeKeyAndOrderFront();
    const ::Window id = xWindowOf(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.wmState(id) == 1u; }, kLimitMs));
    chooseFromStatusMenu(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return x.activeWindow() == xWindowOf(*controller->preferencesWindow); }, kLimitMs));

    // As the window manager's minimise button does it.
    XIconifyWindow(x.display(), id, DefaultScreen(x.display()));
    XFlush(x.display());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return x.wmState(id) == 3u && widgetOf(*window)->isMinimized(); }, kLimitMs));

    window->makeKeyAndOrderFront();

    // Asked for at once: not every window manager restores a window that is merely raised
    // (this one does, so the state below alone would not tell).
    EXPECT_FALSE(widgetOf(*window)->isMinimized());

    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return x.wmState(id) == 1u && !x.hasState(id, "_NET_WM_STATE_HIDDEN") &&
                   x.activeWindow() == id;
        },
        kLimitMs))
        << "state " << x.wmState(id).value_or(0) << ", active " << x.activeWindow();
    const auto stacking = x.property(x.root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    ASSERT_FALSE(stacking.empty());
    EXPECT_EQ(stacking.back(), id) << "on top";
    window->close();
}

// The status menu's key equivalents, typed on the keyboard (XTest) while one of our windows
// has the focus: Ctrl+Q chooses Quit, Ctrl+comma Preferences, as in the menu.
TEST_F(DesktopTest, TheMenuKeysWorkWhileAnyOfOurWindowsHasTheFocus) {
    using Opener = void (AppController::*)();
    using WindowProperty = std::shared_ptr<ui::Window> AppController::*;
    struct Case {
        const char* name;
        Opener open;
        WindowProperty window;
    };
    const Case cases[] = {
        {"About", &AppController::openAboutPanel, &AppController::aboutWindow},
        {"Diagnostics", &AppController::openDiagnostics, &AppController::diagnosticsWindow},
        {"Preferences", &AppController::openPreferences, &AppController::preferencesWindow},
    };
    auto type = [this](KeySym key) {
        const KeyCode control = XKeysymToKeycode(x.display(), XK_Control_L);
        const KeyCode code = XKeysymToKeycode(x.display(), key);
        XTestFakeKeyEvent(x.display(), control, True, CurrentTime);
        XTestFakeKeyEvent(x.display(), code, True, CurrentTime);
        XTestFakeKeyEvent(x.display(), code, False, CurrentTime);
        XTestFakeKeyEvent(x.display(), control, False, CurrentTime);
        XSync(x.display(), False);
    };
    int quits = 0;
    QObject::connect(actionOf(controller->quitMenuItem), &QAction::triggered,
                     [&quits] { ++quits; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        discard(controller->preferencesWindow);
        (controller->*c.open)();
        const ::Window id = xWindowOf(*(controller->*c.window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return x.activeWindow() == id; }, kLimitMs));

        const int quitsBefore = quits;
        type(XK_q);
        EXPECT_TRUE(QTest::qWaitFor([&] { return quits == quitsBefore + 1; }, kLimitMs));

        if (c.window != &AppController::preferencesWindow) {
            type(XK_comma);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return controller->preferencesWindow &&
                           x.activeWindow() == xWindowOf(*controller->preferencesWindow);
                },
                kLimitMs));
        }
        discard(controller->*c.window);
    }
}

// The note of each switch shows over the window the user works in without taking its focus,
// goes by itself, and is not shown over a full-screen window (as the window manager marks it).
TEST_F(DesktopTest, TheNoteOfASwitchLeavesTheFocusAloneAndStaysAwayOverAFullScreenWindow) {
    platform::qt::X11ActiveWindow activeWindow;
    platform.activeWindow = &activeWindow;
    platform.install();
    platform.inputSources.addLayout("xkb:us").localizedName = "English (US)";
    platform.inputSources.addLayout("xkb:de").localizedName = "German";
    platform.inputSources.currentHandle = 1;
    chooseFromStatusMenu(1);
    QWidget* preferences = widgetOf(*controller->preferencesWindow);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return x.activeWindow() == preferences->winId() && preferences->isActiveWindow(); },
        kLimitMs));

    ASSERT_TRUE(selectNextInputSource());
    ASSERT_TRUE(controller->sourceNote);
    const ::Window note =
        dynamic_cast<platform::qt::QtNote&>(*controller->sourceNote).widget()->winId();
    EXPECT_TRUE(QTest::qWaitFor([&] { return x.isViewable(note); }, kLimitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !x.isViewable(note); }, kLimitMs)) << "gone";
    EXPECT_EQ(x.activeWindow(), preferences->winId());
    EXPECT_TRUE(preferences->isActiveWindow());
    EXPECT_FALSE(activeWindow.isFullScreen());

    QWidget film;
    film.showFullScreen();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return x.activeWindow() == film.winId() &&
                   x.hasState(film.winId(), "_NET_WM_STATE_FULLSCREEN");
        },
        kLimitMs));
    ASSERT_TRUE(selectNextInputSource());
    EXPECT_EQ(platform.inputSources.currentHandle, 1u);
    EXPECT_FALSE(controller->sourceNote->isVisible());
    EXPECT_EQ(fakeStatusButton().toolTip, "Switch with Any Shift + Any Control\nNow English (US)");
}

// As at login, when the program's autostart entry runs before the panel.
TEST_F(DesktopTest, TheStatusItemGoesIntoATrayThatStartsLater) {
    RecordedNotices notices;
    auto item = qtToolkit().statusItemWithLength(ui::kStatusItemSquareLength);
    item->button()->setTitle("\u21E7");
    auto& status = dynamic_cast<platform::qt::QtStatusItem&>(*item);
    EXPECT_FALSE(status.trayIcon());
    EXPECT_EQ(notices.keys, std::vector<std::string>{"log.statusItemWaitingForTray"});

    QProcess trayHost;
    trayHost.start("trayer", {"--widthtype", "request"});
    ASSERT_TRUE(trayHost.waitForStarted(kLimitMs));

    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return status.trayIcon() && !status.trayIcon()->geometry().isEmpty(); }, kLimitMs));
    EXPECT_EQ(notices.keys.size(), 1u) << "one line while there was none";
    item.reset();
    trayHost.terminate();
    trayHost.waitForFinished(kLimitMs);
}

// A stand-in for a panel's StatusNotifierWatcher: only its name on the session bus, which is
// what the status item watches for. (Qt itself then asks the watcher more than a name.)
TEST_F(DesktopTest, TheStatusItemIsMadeWhenAStatusNotifierWatcherAppearsOnTheBus) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "runs on a private session bus";
    auto item = qtToolkit().statusItemWithLength(ui::kStatusItemSquareLength);
    const auto& status = dynamic_cast<platform::qt::QtStatusItem&>(*item);
    ASSERT_FALSE(status.trayIcon());

    QDBusConnection panel = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "panel");
    ASSERT_TRUE(panel.registerService("org.kde.StatusNotifierWatcher"));

    EXPECT_TRUE(QTest::qWaitFor([&] { return status.trayIcon() != nullptr; }, kLimitMs));
    item.reset();
    panel.unregisterService("org.kde.StatusNotifierWatcher");
    QDBusConnection::disconnectFromBus("panel");
}

}  // namespace
}  // namespace keyturn::testing
