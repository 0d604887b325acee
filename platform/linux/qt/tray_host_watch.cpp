#include "platform/linux/qt/tray_host_watch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QSocketNotifier>
#include <string>

// After Qt: Xlib defines macros (None, Bool, Status) that Qt's headers use as names.
#include <X11/Xlib.h>

namespace keyturn::platform::qt {

namespace {

const QString kStatusNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

}  // namespace

struct TrayHostWatch::X11Watch {
    Display* display = nullptr;
    Atom selection = 0;
    Atom manager = 0;

    ~X11Watch() {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
};

TrayHostWatch::TrayHostWatch(std::function<void()> appeared) : appeared_(std::move(appeared)) {
    if (Display* display = XOpenDisplay(nullptr)) {
        x11_ = std::make_unique<X11Watch>();
        x11_->display = display;
        const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
        x11_->selection = XInternAtom(display, selection.c_str(), False);
        x11_->manager = XInternAtom(display, "MANAGER", False);
        // A new tray manager sends MANAGER to the root window with this mask.
        XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask);
        XFlush(display);
        x11Readable_ =
            std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
        QObject::connect(x11Readable_.get(), &QSocketNotifier::activated, x11Readable_.get(),
                         [this] { readX11(); });
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus_ = std::make_unique<QDBusServiceWatcher>(kStatusNotifierWatcher, bus,
                                                     QDBusServiceWatcher::WatchForRegistration);
        QObject::connect(bus_.get(), &QDBusServiceWatcher::serviceRegistered, bus_.get(),
                         [this] { appeared_(); });
    }
}

TrayHostWatch::~TrayHostWatch() = default;

bool TrayHostWatch::isHostPresent() const {
    if (x11_ && XGetSelectionOwner(x11_->display, x11_->selection) != None) {
        return true;
    }
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() != nullptr &&
           bus.interface()->isServiceRegistered(kStatusNotifierWatcher).value();
}

// Everything queued is read: Xlib may hold events the descriptor no longer shows.
void TrayHostWatch::readX11() {
    bool announced = false;
    while (XPending(x11_->display) > 0) {
        XEvent event;
        XNextEvent(x11_->display, &event);
        announced = announced ||
                    (event.type == ClientMessage && event.xclient.message_type == x11_->manager &&
                     static_cast<Atom>(event.xclient.data.l[1]) == x11_->selection);
    }
    if (announced) {
        appeared_();
    }
}

}  // namespace keyturn::platform::qt
