#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <functional>

namespace keyturn::platform::input_sources::dbus {

// Hands each arriving D-Bus signal of one kind to a function, on the main thread, while it
// lives: only those sent by the service's current owner, never another program's imitation.
class SignalRelay : public QObject {
    Q_OBJECT

public:
    SignalRelay(QDBusConnection connection, const QString& service, const QString& path,
                const QString& interface, const QString& name,
                std::function<void(const QDBusMessage&)> handler);
    ~SignalRelay() override;

public Q_SLOTS:
    void deliver(const QDBusMessage& message);

private:
    QDBusConnection connection_;
    QString service_;
    QString path_;
    QString interface_;
    QString name_;
    std::function<void(const QDBusMessage&)> handler_;
};

}  // namespace keyturn::platform::input_sources::dbus
