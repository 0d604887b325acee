#include "platform/linux/input_sources/dbus/bus_signal_relay.h"

#include <QDBusConnection>
#include <utility>

namespace keyturn::platform::input_sources {

BusSignalRelay::BusSignalRelay(QString service, QString path, QString interface, QString name,
                               std::function<void()> received)
    : service_(std::move(service)),
      path_(std::move(path)),
      interface_(std::move(interface)),
      name_(std::move(name)),
      received_(std::move(received)) {
    QDBusConnection::sessionBus().connect(service_, path_, interface_, name_, this, SLOT(relay()));
}

BusSignalRelay::~BusSignalRelay() {
    QDBusConnection::sessionBus().disconnect(service_, path_, interface_, name_, this,
                                             SLOT(relay()));
}

void BusSignalRelay::relay() {
    received_();
}

}  // namespace keyturn::platform::input_sources
