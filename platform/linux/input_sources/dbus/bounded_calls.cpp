#include "platform/linux/input_sources/dbus/bounded_calls.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include "platform/api/notices.h"
#include "platform/linux/input_sources/common/switch_budget.h"

namespace keyturn::platform::input_sources::dbus {

namespace {

constexpr const char* kNotConnected = "not connected to the bus";

// Whether an error says that the service will not answer anything else in this turn either:
// it kept silent, left the bus, or the connection to the bus is gone.
bool meansNotAnswering(const QDBusError& error) {
    switch (error.type()) {
        case QDBusError::NoReply:
        case QDBusError::Timeout:
        case QDBusError::Disconnected:
        case QDBusError::ServiceUnknown:
            return true;
        default:
            // What the bus answers for a name with no owner when it is not to start one.
            return error.name() == "org.freedesktop.DBus.Error.NameHasNoOwner";
    }
}

// Why a call failed, for a reader: silence by the time waited, an error reply by its name and
// its message.
std::string reasonOf(const QDBusError& error, int waitedMilliseconds) {
    switch (error.type()) {
        case QDBusError::NoReply:
        case QDBusError::Timeout:
            return "no answer within " + std::to_string(waitedMilliseconds) + " ms";
        case QDBusError::Disconnected:
            return kNotConnected;
        default:
            return (error.name() + ": " + error.message()).toStdString();
    }
}

}  // namespace

BoundedCalls::BoundedCalls(QDBusConnection connection, QString service, QString path,
                           QString interface, Failures failures)
    : connection_(std::move(connection)),
      service_(std::move(service)),
      path_(std::move(path)),
      interface_(std::move(interface)),
      failures_(failures) {}

BoundedCalls::Reply BoundedCalls::call(const QString& method, const QList<QVariant>& arguments) {
    return callTogether({{method, arguments}}).front();
}

std::vector<BoundedCalls::Reply> BoundedCalls::callTogether(const std::vector<Call>& calls) {
    std::vector<Reply> replies(calls.size());
    if (notAnswering_.kept()) {
        return replies;
    }
    if (!connection_.isConnected()) {
        holdAsNotAnswering(calls.front().method, kNotConnected);
        return replies;
    }
    const int timeout = millisecondsUntil(callDeadline());
    if (timeout == 0) {
        holdAsNotAnswering(calls.front().method, "no time left in this switch");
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
        // Once the service is held as not answering, the calls sent with this one say no more.
        const QDBusError error(reply);
        if (notAnswering_.kept()) {
            continue;
        }
        if (meansNotAnswering(error)) {
            holdAsNotAnswering(calls[i].method, reasonOf(error, timeout));
        } else {
            reportFailure(calls[i].method, reasonOf(error, timeout));
        }
    }
    return replies;
}

void BoundedCalls::holdAsNotAnswering(const QString& method, const std::string& why) {
    notAnswering_.keep(true);
    reportFailure(method, why);
}

void BoundedCalls::reportFailure(const QString& method, const std::string& why) const {
    if (failures_ == Failures::reported) {
        postNotice(
            {"log.desktopLayoutServiceFailed", {(service_ + " " + method).toStdString(), why}});
    }
}

std::optional<QString> BoundedCalls::firstString(const Reply& reply) {
    if (!reply || reply->isEmpty() || reply->first().typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return reply->first().toString();
}

}  // namespace keyturn::platform::input_sources::dbus
