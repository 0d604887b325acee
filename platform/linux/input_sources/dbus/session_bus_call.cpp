#include "platform/linux/input_sources/dbus/session_bus_call.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace keyturn::platform::input_sources {

std::optional<QList<QVariant>> callOnSessionBus(const BusMethod& method,
                                                const QList<QVariant>& arguments, QString* error,
                                                int waitMilliseconds) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(method.service, method.path, method.interface, method.name);
    call.setArguments(arguments);
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, waitMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (error) {
            *error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        }
        return std::nullopt;
    }
    return reply.arguments();
}

bool sessionBusHasOwner(const QString& service) {
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(service).value();
}

}  // namespace keyturn::platform::input_sources
