#include "platform/linux/linux_backend.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/api/backend.h"
#include "platform/api/notices.h"
#include "platform/linux/evdev/evdev_global_monitor.h"
#include "platform/linux/input_sources/provider_chain.h"
#include "platform/linux/input_sources/session_candidates.h"
#include "platform/linux/key_sources.h"
#include "platform/linux/logind/logind_session.h"
#include "platform/linux/loop/buffered_output_process.h"
#include "platform/linux/loop/qt_main_queue.h"
#include "platform/linux/loop/quit_on_signals.h"
#include "platform/linux/loop/standard_output_writer.h"
#include "platform/linux/loop/steady_clock.h"
#include "platform/linux/loop/watched_file_system.h"
#include "platform/linux/posix/config_home.h"
#include "platform/linux/posix/plist_property_lists.h"
#include "platform/linux/posix/plist_user_defaults.h"
#include "platform/linux/posix/posix_bundles.h"
#include "platform/linux/posix/posix_locale.h"
#include "platform/linux/posix/posix_process.h"
#include "platform/linux/posix/xdg_autostart_login_items.h"
#include "platform/linux/qt/qt_toolkit.h"
#include "platform/linux/qt/x11_active_window.h"
#include "platform/linux/qt_application.h"
#include "platform/linux/x11/x_connection_loss.h"
#include "platform/linux/x11/xinput_event_tap.h"

namespace keyturn::platform {

namespace {

// Nothing else may run on a connection that is gone, not even a destructor: the output of the
// turn and our line are written, then the process ends at once. Lines are written on the main
// thread alone: another thread (the input sources') hands the end to it and waits for it, as
// Xlib's handler must not return.
[[noreturn]] void endOnLostDisplay(loop::StandardOutputWriter& output, const std::string& display) {
    QCoreApplication* application = QCoreApplication::instance();
    if (QThread::currentThread() != application->thread()) {
        QMetaObject::invokeMethod(
            application, [&output, display] { endOnLostDisplay(output, display); },
            Qt::QueuedConnection);
        for (;;) {
            pause();
        }
    }
    postNotice({"log.displayConnectionLost", {display}});
    output.flush();
    std::_Exit(1);
}

// X clients see only the keys typed into X windows; on Wayland the keyboards themselves are
// the source that sees every key.
bool waylandSession() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland != nullptr && *wayland != '\0';
}

#ifdef KEYTURN_KEYS_ONLY_THROUGH_HELPER
// A test build of the program reads no keyboard itself, as if its user could not: keys reach
// it only through the helper beside its bundle.
class UnreadableKeyboards : public GlobalMonitorService {
public:
    std::unique_ptr<MonitorHandle> addGlobalMonitor(std::uint64_t, MonitorHandler) override {
        return nullptr;
    }
};
#endif

}  // namespace

// Members are made in declaration order and destroyed in reverse, so the Qt application is
// there before anything that uses the event loop and goes after all of it.
struct LinuxBackend::Parts {
    Parts(int& argc, char** argv)
        : application(makeApplication(argc, argv)),
          executablePath(posix::runningExecutablePath(argv[0])),
          configHome(posix::configHomeFromEnvironment()),
          process(argv[0]),
          standardOutput(STDOUT_FILENO, [this] { return mainQueue.hasWaitingBlocks(); }),
          bufferedProcess(process, standardOutput),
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
    // Log lines leave once per turn of the loop, after the blocks of that turn.
    loop::StandardOutputWriter standardOutput;
    loop::BufferedOutputProcess bufferedProcess;
    loop::WatchedFileSystem fileSystem;
    posix::PosixBundles bundles;
    posix::PlistPropertyLists propertyLists;
    posix::PosixLocale locale;
    posix::PlistUserDefaults userDefaults;
    posix::XdgAutostartLoginItems loginItems;
    input_sources::ProviderChain inputSources;
    x11::XInputEventTapService eventTaps;
    // The evdev monitor reads the keyboards of this session's seat while it is in front.
    logind::LogindSession session{QDBusConnection::systemBus(),
                                  logind::LogindSession::sessionIdFromEnvironment()};
#ifdef KEYTURN_KEYS_ONLY_THROUGH_HELPER
    UnreadableKeyboards keyboards;
#else
    evdev::EvdevGlobalMonitorService keyboards{&session};
#endif
    // The tap, and the keyboards read directly or through the helper beside the bundle.
    KeySources keySources{eventTaps, keyboards,
                          helperBesideBundle(bundles.mainBundle().bundlePath()), waylandSession()};
    qt::QtToolkit toolkit;
    qt::X11ActiveWindow activeWindow;
    // SIGTERM, SIGINT and SIGHUP end the event loop as Quit does.
    loop::QuitOnSignals quitOnSignals{[this] { toolkit.application().terminate(); }};
};

LinuxBackend::LinuxBackend(int& argc, char** argv) : parts_(std::make_unique<Parts>(argc, argv)) {
    Parts& p = *parts_;
    installBackend({
        .clock = &p.clock,
        .mainQueue = &p.mainQueue,
        .process = &p.bufferedProcess,
        .fileSystem = &p.fileSystem,
        .bundles = &p.bundles,
        .propertyLists = &p.propertyLists,
        .locale = &p.locale,
        .userDefaults = &p.userDefaults,
        .loginItems = &p.loginItems,
        .inputSources = &p.inputSources,
        .eventTaps = &p.keySources,
        .globalMonitors = &p.keySources,
        .toolkit = &p.toolkit,
        .activeWindow = &p.activeWindow,
    });
    // A lost X server ends the program with a line of ours and status 1, whichever connection
    // notices first: one of ours (Xlib) or Qt's.
    x11::handleConnectionLoss(
        [&p](const std::string& display) { endOnLostDisplay(p.standardOutput, display); });
    handleQtConnectionLoss([&p] {
        const char* display = std::getenv("DISPLAY");
        endOnLostDisplay(p.standardOutput, display != nullptr ? display : "");
    });
}

LinuxBackend::~LinuxBackend() {
    handleQtConnectionLoss({});
    x11::handleConnectionLoss({});
    installBackend({});
}

}  // namespace keyturn::platform
