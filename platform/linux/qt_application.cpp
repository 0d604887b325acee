#include "platform/linux/qt_application.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/linux/qt/x11_keyboard_state_notices.h"

namespace keyturn::platform {

namespace {

QtMessageHandler qtMessageHandler = nullptr;
std::function<void()> connectionLost;

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

const char* valueOrUnset(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "unset";
}

// On Wayland the program runs natively where Qt's Wayland platform is installed and through
// Xwayland otherwise: Qt tries the platforms of the list in turn.
void preferWaylandInWaylandSession() {
    if (!isSet("QT_QPA_PLATFORM") && isSet("WAYLAND_DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "wayland;xcb", 1);
    }
}

// While the application is made, Qt's only fatal message is the one of a platform that
// cannot start.
void endOnUnusablePlatform(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (type != QtFatalMsg) {
        qtMessageHandler(type, context, message);
        return;
    }
    std::fprintf(stderr,
                 "Orvane Keyturn cannot start: Qt could open no display "
                 "(QT_QPA_PLATFORM=%s, WAYLAND_DISPLAY=%s, DISPLAY=%s).\n",
                 valueOrUnset("QT_QPA_PLATFORM"), valueOrUnset("WAYLAND_DISPLAY"),
                 valueOrUnset("DISPLAY"));
    std::_Exit(1);
}

// Qt says so in a warning, then exits; the warning is the one moment to step in.
void endOnLostConnection(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    qtMessageHandler(type, context, message);
    if (type == QtWarningMsg && connectionLost &&
        message.startsWith(QStringLiteral("The X11 connection broke"))) {
        connectionLost();
    }
}

// The windows' class (WM_CLASS) and, on Wayland, their application id tie them to the menu
// entry (its StartupWMClass= and its file name), whatever name started the program: the
// command orvane-keyturn or the bundle's executable. Qt would take the name it was started by.
void nameTheApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("OrvaneKeyturn"));
    QGuiApplication::setDesktopFileName(QStringLiteral("example.orvane.keyturn"));
}

}  // namespace

bool hasDisplayToOpen() {
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

std::unique_ptr<QApplication> makeApplication(int& argc, char** argv) {
    preferWaylandInWaylandSession();
    nameTheApplication();
    qtMessageHandler = qInstallMessageHandler(endOnUnusablePlatform);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(endOnLostConnection);
    qt::hearOnlyGroupAndLockChanges();
    return application;
}

void handleQtConnectionLoss(std::function<void()> lost) {
    connectionLost = std::move(lost);
}

}  // namespace keyturn::platform
