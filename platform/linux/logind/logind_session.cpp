#include "platform/linux/logind/logind_session.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <cstdlib>
#include <utility>

namespace keyturn::platform::logind {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int kLongestCallMilliseconds = 250;

QDBusMessage call(QDBusConnection& bus, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, kLongestCallMilliseconds);
}

// The first value of a reply, unwrapped from its variant; invalid for an error.
QVariant firstValue(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    QVariant value = reply.arguments().constFirst();
    if (value.canConvert<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

// The Seat property is a structure: the seat's name and its object.
QString seatName(const QVariant& seat) {
    if (!seat.canConvert<QDBusArgument>()) {
        return {};
    }
    const auto argument = seat.value<QDBusArgument>();
    QString name;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> name >> path;
    argument.endStructure();
    return name;
}

}  // namespace

LogindSession::LogindSession(QDBusConnection bus, const QString& sessionId) : bus_(std::move(bus)) {
    if (!bus_.isConnected()) {
        return;
    }
    findSession(sessionId);
    if (!known()) {
        return;
    }
    readProperties();
    bus_.connect(kService, sessionPath_, kProperties, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

QString LogindSession::sessionIdFromEnvironment() {
    const char* id = std::getenv("XDG_SESSION_ID");
    return id != nullptr && *id != '\0' ? QString::fromUtf8(id) : QStringLiteral("auto");
}

void LogindSession::watchActive(std::function<void(bool active)> changed) {
    changed_ = std::move(changed);
}

void LogindSession::findSession(const QString& sessionId) {
    const QVariant path = firstValue(call(bus_, QStringLiteral("/org/freedesktop/login1"),
                                          QStringLiteral("org.freedesktop.login1.Manager"),
                                          QStringLiteral("GetSession"), {sessionId}));
    if (path.canConvert<QDBusObjectPath>()) {
        sessionPath_ = path.value<QDBusObjectPath>().path();
    }
}

void LogindSession::readProperties() {
    const QString seat =
        seatName(firstValue(call(bus_, sessionPath_, kProperties, QStringLiteral("Get"),
                                 {kSessionInterface, QStringLiteral("Seat")})));
    if (!seat.isEmpty()) {
        seat_ = seat.toStdString();
    }
    const QVariant active = firstValue(call(bus_, sessionPath_, kProperties, QStringLiteral("Get"),
                                            {kSessionInterface, QStringLiteral("Active")}));
    if (active.isValid()) {
        active_ = active.toBool();
    }
}

void LogindSession::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                      const QStringList& invalidated) {
    if (interface != kSessionInterface) {
        return;
    }
    if (const auto found = changed.find(QStringLiteral("Active")); found != changed.end()) {
        setActive(found->toBool());
    } else if (invalidated.contains(QStringLiteral("Active"))) {
        const QVariant active =
            firstValue(call(bus_, sessionPath_, kProperties, QStringLiteral("Get"),
                            {kSessionInterface, QStringLiteral("Active")}));
        setActive(active.isValid() ? active.toBool() : active_);
    }
}

void LogindSession::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    if (changed_) {
        changed_(active_);
    }
}

}  // namespace keyturn::platform::logind
