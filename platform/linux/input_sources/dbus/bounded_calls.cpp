#include "platform/linux/input_sources/dbus/bounded_calls.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include "platform/linux/input_sources/common/switch_budget.h"

namespace keyturn::platform::input_sources::dbus {

BoundedCalls::BoundedCalls(QDBusConnection connection, QString service, QString path,
                           QString interface)
    : connection_(std::move(connection)),
      service_(std::move(service)),
      path_(std::move(path)),
      interface_(std::move(interface)) {}

BoundedCalls::Reply BoundedCalls::call(const QString& method, const QList<QVariant>& arguments) {
    return callTogether({{method, arguments}}).front();
}

std::vector<BoundedCalls::Reply> BoundedCalls::callTogether(const std::vector<Call>& calls) {
    std::vector<Reply> replies(calls.size());
    const int timeout = millisecondsUntil(callDeadline());
    if (notAnswering_.kept() || !connection_.isConnected() || timeout == 0) {
        return replies;
    }
    std::vector<QDBusPendingCall> pending;
    for (const Call& call : calls) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(service_, path_, interface_, call.method);
        message.setArguments(call.arguments);
        // A service that is not running stays so: a stopped input method is not ours to start.
        message.setAutoStartService(false);
        pending.push_back(connection_.asyncCall(message, timeout));
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        pending[i].waitForFinished();
        const QDBusMessage reply = pending[i].reply();
        if (reply.type() == QDBusMessage::ReplyMessage) {
            replies[i] = reply.arguments();
            continue;
        }
        const QDBusError::ErrorType error = QDBusError(reply).type();
        if (error == QDBusError::NoReply || error == QDBusError::Timeout) {
            notAnswering_.keep(true);
        }
    }
    return replies;
}

std::optional<QString> BoundedCalls::firstString(const Reply& reply) {
    if (!reply || reply->isEmpty() || reply->first().typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return reply->first().toString();
}

}  // namespace keyturn::platform::input_sources::dbus
