#include "platform/linux/linux_backend.h"

#include <QApplication>
#include <cstdlib>
#include <string>

#include "platform/api/backend.h"
#include "platform/api/notices.h"
#include "platform/linux/evdev/evdev_global_monitor.h"
#include "platform/linux/input_sources/provider_chain.h"
#include "platform/linux/input_sources/session_candidates.h"
#include "platform/linux/loop/qt_main_queue.h"
#include "platform/linux/loop/steady_clock.h"
#include "platform/linux/posix/config_home.h"
#include "platform/linux/posix/plist_property_lists.h"
#include "platform/linux/posix/plist_user_defaults.h"
#include "platform/linux/posix/posix_bundles.h"
#include "platform/linux/posix/posix_file_system.h"
#include "platform/linux/posix/posix_locale.h"
#include "platform/linux/posix/posix_process.h"
#include "platform/linux/posix/xdg_autostart_login_items.h"
#include "platform/linux/qt/qt_toolkit.h"
#include "platform/linux/x11/xinput_event_tap.h"

namespace keyturn::platform {

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Qt aborts when it finds no display for its default platform; with none at all the
// application still runs (settings, log, evdev monitor) on the offscreen platform.
void chooseOffscreenWithoutDisplay() {
    if (!isSet("QT_QPA_PLATFORM") && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
}

// On Wayland the program runs natively where Qt's Wayland platform is installed and through
// Xwayland otherwise: Qt tries the platforms of the list in turn.
void preferWaylandInWaylandSession() {
    if (!isSet("QT_QPA_PLATFORM") && isSet("WAYLAND_DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "wayland;xcb", 1);
    }
}

std::unique_ptr<QApplication> makeApplication(int& argc, char** argv) {
    chooseOffscreenWithoutDisplay();
    preferWaylandInWaylandSession();
    return std::make_unique<QApplication>(argc, argv);
}

// X clients see only the keys typed into X windows; on Wayland the keyboards themselves are
// the source that sees every key.
void hintAtWaylandSession() {
    if (isSet("WAYLAND_DISPLAY")) {
        postNotice({"log.waylandHint", {}});
    }
}

}  // namespace

// Members are made in declaration order and destroyed in reverse, so the Qt application is
// there before anything that uses the event loop and goes after all of it.
struct LinuxBackend::Parts {
    Parts(int& argc, char** argv)
        : application(makeApplication(argc, argv)),
          executablePath(posix::runningExecutablePath(argv[0])),
          configHome(posix::configHomeFromEnvironment()),
          process(argv[0]),
          bundles(executablePath),
          userDefaults(configHome),
          loginItems(configHome, executablePath),
          inputSources(
              input_sources::sessionCandidates(bundles.mainBundle().resourcePath().value_or("")),
              input_sources::forcedProviderFromEnvironment()) {}

    std::unique_ptr<QApplication> application;
    std::string executablePath;
    std::string configHome;
    loop::SteadyClock clock;
    loop::QtMainQueue mainQueue;
    posix::PosixProcess process;
    posix::PosixFileSystem fileSystem;
    posix::PosixBundles bundles;
    posix::PlistPropertyLists propertyLists;
    posix::PosixLocale locale;
    posix::PlistUserDefaults userDefaults;
    posix::XdgAutostartLoginItems loginItems;
    input_sources::ProviderChain inputSources;
    x11::XInputEventTapService eventTaps;
    evdev::EvdevGlobalMonitorService globalMonitors;
    qt::QtToolkit toolkit;
};

LinuxBackend::LinuxBackend(int& argc, char** argv) : parts_(std::make_unique<Parts>(argc, argv)) {
    Parts& p = *parts_;
    hintAtWaylandSession();
    installBackend({
        .clock = &p.clock,
        .mainQueue = &p.mainQueue,
        .process = &p.process,
        .fileSystem = &p.fileSystem,
        .bundles = &p.bundles,
        .propertyLists = &p.propertyLists,
        .locale = &p.locale,
        .userDefaults = &p.userDefaults,
        .loginItems = &p.loginItems,
        .inputSources = &p.inputSources,
        .eventTaps = &p.eventTaps,
        .globalMonitors = &p.globalMonitors,
        .toolkit = &p.toolkit,
    });
}

LinuxBackend::~LinuxBackend() {
    installBackend({});
}

}  // namespace keyturn::platform
