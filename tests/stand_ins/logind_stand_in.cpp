// A stand-in for logind on a private bus, for the tests of the session watch where the real
// logind cannot hold a session of ours (it needs systemd to start the session's scope). It
// owns org.freedesktop.login1 on the bus in DBUS_SYSTEM_BUS_ADDRESS and serves one session:
// Manager.GetSession for its id or "auto", and the session's Seat and Active properties. A
// line "active" or "inactive" on standard input changes Active and sends PropertiesChanged,
// as logind does when the user switches to another session; "ready" is printed once served.
//
//   logind_stand_in SESSION_ID SEAT ACTIVE(0|1)

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");

class Login : public QDBusVirtualObject {
public:
    Login(QString id, QString seat, bool active)
        : id_(std::move(id)), seat_(std::move(seat)), active_(active) {}

    QString sessionPath() const { return kManagerPath + "/session/" + id_; }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QDBusConnection bus = connection;
        const auto arguments = message.arguments();
        if (message.member() == "GetSession") {
            const QString asked = arguments.value(0).toString();
            bus.send(asked == id_ || asked == "auto"
                         ? message.createReply(QVariant::fromValue(QDBusObjectPath(sessionPath())))
                         : message.createErrorReply("org.freedesktop.login1.NoSuchSession",
                                                    "No session " + asked));
            return true;
        }
        if (message.member() == "Get" && message.path() == sessionPath()) {
            bus.send(message.createReply(
                QVariant::fromValue(QDBusVariant(property(arguments.value(1).toString())))));
            return true;
        }
        return false;
    }

    void setActive(QDBusConnection& bus, bool active) {
        active_ = active;
        QDBusMessage signal = QDBusMessage::createSignal(
            sessionPath(), "org.freedesktop.DBus.Properties", "PropertiesChanged");
        signal << kSessionInterface << QVariantMap{{"Active", active}} << QStringList{};
        bus.send(signal);
    }

private:
    QVariant property(const QString& name) const {
        if (name == "Active") {
            return active_;
        }
        QDBusArgument seat;
        seat.beginStructure();
        seat << seat_ << QDBusObjectPath(kManagerPath + "/seat/" + seat_);
        seat.endStructure();
        return QVariant::fromValue(seat);
    }

    QString id_;
    QString seat_;
    bool active_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: logind_stand_in SESSION_ID SEAT ACTIVE(0|1)\n", stderr);
        return 2;
    }
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::systemBus();
    Login login(argv[1], argv[2], std::string(argv[3]) == "1");
    if (!bus.registerVirtualObject(kManagerPath, &login, QDBusConnection::SubPath) ||
        !bus.registerService("org.freedesktop.login1")) {
        std::fputs("logind_stand_in: cannot serve on the bus\n", stderr);
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            application.quit();
            return;
        }
        login.setActive(bus, line == "active");
        std::cout << line << std::endl;
    });
    std::cout << "ready" << std::endl;
    return application.exec();
}
