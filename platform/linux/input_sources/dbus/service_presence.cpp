#include "platform/linux/input_sources/dbus/service_presence.h"

#include <QDBusServiceWatcher>

#include "platform/linux/input_sources/dbus/bounded_calls.h"

namespace keyturn::platform::input_sources::dbus {

namespace {

class NameWatch : public PresenceWatch {
public:
    NameWatch(QDBusConnection connection, const QString& name, std::function<void()> changed)
        : watcher_(name, std::move(connection), QDBusServiceWatcher::WatchForOwnerChange) {
        QObject::connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, &watcher_,
                         [changed = std::move(changed)] { changed(); });
    }

private:
    QDBusServiceWatcher watcher_;
};

}  // namespace

bool nameHasOwner(QDBusConnection connection, const QString& name) {
    BoundedCalls bus(std::move(connection), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus", BoundedCalls::Failures::quiet);
    const auto reply = bus.call("NameHasOwner", {name});
    return reply && !reply->isEmpty() && reply->first().toBool();
}

std::unique_ptr<PresenceWatch> watchName(QDBusConnection connection, const QString& name,
                                         std::function<void()> changed) {
    return std::make_unique<NameWatch>(std::move(connection), name, std::move(changed));
}

}  // namespace keyturn::platform::input_sources::dbus
