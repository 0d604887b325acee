#include "platform/linux/qt/tray_host_watch.h"

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QTimer>
#include <string>
#include <xcb/xcb.h>

#include "platform/linux/qt/x11_display.h"

// After Qt: Xlib defines macros (None, Bool, Status) that Qt's headers use as names.
#include <X11/Xlib.h>

namespace keyturn::platform::qt {

namespace {

const QString kStatusNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

}  // namespace

// A new tray manager sends MANAGER to the root window with the structure-notify mask, which
// Qt selects on the root window for its own tray support; its connection's events pass this
// filter before Qt handles them.
class TrayHostWatch::X11Announcements : public QAbstractNativeEventFilter {
public:
    X11Announcements(Display* display, std::function<void()> appeared)
        : display_(display), appeared_(std::move(appeared)) {
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
        selection_ = XInternAtom(display, name.c_str(), False);
        manager_ = XInternAtom(display, "MANAGER", False);
        qGuiApp->installNativeEventFilter(this);
    }
    ~X11Announcements() override { qGuiApp->removeNativeEventFilter(this); }

    bool hostPresent() const { return XGetSelectionOwner(display_, selection_) != None; }

    // Told after Qt has handled the event, never from inside its dispatch.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
            return false;
        }
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->type == manager_ && client->data.data32[1] == selection_) {
            QTimer::singleShot(0, &context_, appeared_);
        }
        return false;
    }

private:
    Display* display_;
    std::function<void()> appeared_;
    Atom selection_ = 0;
    Atom manager_ = 0;
    QObject context_;
};

TrayHostWatch::TrayHostWatch(std::function<void()> appeared) : appeared_(std::move(appeared)) {
    if (Display* display = qtX11Display()) {
        x11_ = std::make_unique<X11Announcements>(display, [this] { appeared_(); });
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
    if (x11_ && x11_->hostPresent()) {
        return true;
    }
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() != nullptr &&
           bus.interface()->isServiceRegistered(kStatusNotifierWatcher).value();
}

}  // namespace keyturn::platform::qt
