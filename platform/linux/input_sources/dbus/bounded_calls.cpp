#include "platform/linux/input_sources/dbus/bounded_calls.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QTimer>

#include "platform/linux/input_sources/input_source_provider.h"

namespace keyturn::platform::input_sources::dbus {

BoundedCalls::BoundedCalls(QDBusConnection connection, QString service, QString path,
                           QString interface)
    : connection_(std::move(connection)),
      service_(std::move(service)),
      path_(std::move(path)),
      interface_(std::move(interface)) {}

std::optional<QList<QVariant>> BoundedCalls::call(const QString& method,
                                                  const QList<QVariant>& arguments) {
    if (notAnswering_ || !connection_.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(service_, path_, interface_, method);
    message.setArguments(arguments);
    const QDBusMessage reply = connection_.call(message, QDBus::Block, kLongestCallMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        const QDBusError::ErrorType error = QDBusError(reply).type();
        if (error == QDBusError::NoReply || error == QDBusError::Timeout) {
            notAnswering_ = true;
            QTimer::singleShot(0, &releaseContext_, [this] { notAnswering_ = false; });
        }
        return std::nullopt;
    }
    return reply.arguments();
}

std::optional<QString> BoundedCalls::callForString(const QString& method,
                                                   const QList<QVariant>& arguments) {
    const auto reply = call(method, arguments);
    if (!reply || reply->isEmpty() || reply->first().typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return reply->first().toString();
}

}  // namespace keyturn::platform::input_sources::dbus
