#include "platform/linux/input_sources/dbus/signal_relay.h"

namespace keyturn::platform::input_sources::dbus {

// Qt matches the sender against the name's owner, and follows the name to a new owner.
SignalRelay::SignalRelay(QDBusConnection connection, const QString& service, const QString& path,
                         const QString& interface, const QString& name,
                         std::function<void(const QDBusMessage&)> handler)
    : connection_(std::move(connection)),
      service_(service),
      path_(path),
      interface_(interface),
      name_(name),
      handler_(std::move(handler)) {
    connection_.connect(service_, path_, interface_, name_, this, SLOT(deliver(QDBusMessage)));
}

SignalRelay::~SignalRelay() {
    connection_.disconnect(service_, path_, interface_, name_, this, SLOT(deliver(QDBusMessage)));
}

void SignalRelay::deliver(const QDBusMessage& message) {
    handler_(message);
}

}  // namespace keyturn::platform::input_sources::dbus
