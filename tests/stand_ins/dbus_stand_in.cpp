#include "stand_ins/dbus_stand_in.h"

#include <QDBusVirtualObject>
#include <QTimer>
#include <atomic>

namespace keyturn::testing {

namespace {

QString newConnectionName() {
    static std::atomic<int> made{0};
    return QString("stand-in-%1").arg(++made);
}

}  // namespace

// Lives on the stand-in's thread, so the bus's calls are handled there.
class DbusStandIn::Dispatcher : public QDBusVirtualObject {
public:
    explicit Dispatcher(DbusStandIn& standIn) : standIn_(standIn) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        standIn_.handle(message);
        return true;
    }

private:
    DbusStandIn& standIn_;
};

DbusStandIn::DbusStandIn(const std::string& busAddress, QString service, QString path,
                         QString interface, std::vector<std::string> names)
    : ServiceStandIn(std::move(names)),
      service_(std::move(service)),
      path_(std::move(path)),
      interface_(std::move(interface)),
      address_(QString::fromStdString(busAddress)),
      connectionName_(newConnectionName()),
      connection_(QDBusConnection::connectToBus(address_, connectionName_)),
      dispatcher_(std::make_unique<Dispatcher>(*this)) {
    thread_.start();
    dispatcher_->moveToThread(&thread_);
    connection_.registerVirtualObject(path_, dispatcher_.get(), QDBusConnection::SingleNode);
}

// The name is released while the connection is still there, so a stand-in gone is a service
// gone for whoever asks the bus next.
DbusStandIn::~DbusStandIn() {
    stop();
    vanish();
    QDBusConnection::disconnectFromBus(connectionName_);
    QDBusConnection::disconnectFromBus(connectionName_ + "-stranger");
}

void DbusStandIn::stop() {
    if (!thread_.isRunning()) {
        return;
    }
    connection_.unregisterObject(path_);
    thread_.quit();
    thread_.wait();
}

bool DbusStandIn::own() {
    return connection_.registerService(service_);
}

void DbusStandIn::vanish() {
    connection_.unregisterService(service_);
}

QDBusConnection DbusStandIn::stranger() {
    const QString name = connectionName_ + "-stranger";
    QDBusConnection connection(name);
    return connection.isConnected() ? connection : QDBusConnection::connectToBus(address_, name);
}

void DbusStandIn::sendSignal(const QString& name, const QList<QVariant>& arguments, Sender sender,
                             int count) {
    QDBusConnection from = sender == Sender::owner ? connection_ : stranger();
    QDBusMessage signal = QDBusMessage::createSignal(path_, interface_, name);
    signal.setArguments(arguments);
    for (int sent = 0; sent < count; ++sent) {
        from.send(signal);
    }
    // A round trip: the bus has passed the signals on before it answers.
    from.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus", "GetId"));
}

void DbusStandIn::handle(const QDBusMessage& call) {
    const QDBusMessage answer = reply(call);
    if (answer.type() != QDBusMessage::InvalidMessage) {
        connection_.send(answer);
    }
}

QDBusMessage DbusStandIn::selection(std::optional<std::size_t> index,
                                    const std::function<QDBusMessage(bool taken)>& replyFor) {
    const auto [answer, taken] = select(index);
    if (answer == Answer::never) {
        return {};
    }
    if (answer == Answer::lateWithinBudget) {
        QTimer::singleShot(kLateWithinBudget, dispatcher_.get(),
                           [this, reply = replyFor(taken)] { connection_.send(reply); });
        return {};
    }
    if (answer != Answer::late) {
        return replyFor(taken);
    }
    const std::lock_guard lock(heldMutex_);
    held_.push_back(replyFor(taken));
    QTimer::singleShot(kLateAnswer, dispatcher_.get(), [this] { releaseHeld(); });
    return {};
}

std::size_t DbusStandIn::heldAnswers() {
    const std::lock_guard lock(heldMutex_);
    return held_.size();
}

void DbusStandIn::releaseHeld() {
    const std::lock_guard lock(heldMutex_);
    for (const QDBusMessage& answer : held_) {
        connection_.send(answer);
    }
    held_.clear();
}

}  // namespace keyturn::testing
