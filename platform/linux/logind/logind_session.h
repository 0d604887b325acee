#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <string>

#include "platform/linux/evdev/login_session.h"

namespace keyturn::platform::logind {

// The login session of this process as logind (org.freedesktop.login1) knows it: its seat, and
// whether it is in front, followed through the session's PropertiesChanged signal. The session
// is the one XDG_SESSION_ID names, else logind's "auto" (this process's session, or the user's
// display session). Without logind, or outside any session, nothing restricts the keyboards:
// the default seat, always in front. No call waits longer than a quarter of a second.
class LogindSession : public QObject, public evdev::LoginSession {
    Q_OBJECT

public:
    // bus: the system bus, or a private one in tests.
    explicit LogindSession(QDBusConnection bus, const QString& sessionId);
    // The session of this process on the system bus.
    static QString sessionIdFromEnvironment();

    std::string seat() const override { return seat_; }
    bool isActive() const override { return active_; }
    void watchActive(std::function<void(bool active)> changed) override;
    // Whether logind answered for a session.
    bool known() const { return !sessionPath_.isEmpty(); }

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    void findSession(const QString& sessionId);
    void readProperties();
    void setActive(bool active);

    QDBusConnection bus_;
    QString sessionPath_;
    std::string seat_ = evdev::kDefaultSeat;
    bool active_ = true;
    std::function<void(bool)> changed_;
};

}  // namespace keyturn::platform::logind
