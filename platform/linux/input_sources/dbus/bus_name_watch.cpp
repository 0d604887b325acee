#include "platform/linux/input_sources/dbus/bus_name_watch.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>

namespace keyturn::platform::input_sources {

BusNameWatch::BusNameWatch(const QString& service, std::function<void()> changed)
    : watcher_(std::make_unique<QDBusServiceWatcher>(service, QDBusConnection::sessionBus(),
                                                     QDBusServiceWatcher::WatchForOwnerChange)) {
    QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, watcher_.get(),
                     [changed = std::move(changed)] { changed(); });
}

BusNameWatch::~BusNameWatch() = default;

}  // namespace keyturn::platform::input_sources
