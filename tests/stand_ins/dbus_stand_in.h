#pragma once

// The common piece of the D-Bus-shaped stand-ins: one object of a service, served on a thread
// of its own (a provider under test waits for its replies on the test's thread), on a bus of
// the test's own. The service's name is taken and released at the test's word, replies to a
// selection follow the script, and signals come from the name's owner or from a stranger.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QList>
#include <QString>
#include <QThread>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stand_ins/service_stand_in.h"

namespace keyturn::testing {

// A structure of `count` strings, as in arrays of a(ss) or a(sss).
template <int count>
struct StringFields {
    QList<QString> fields;
};

template <int count>
QDBusArgument& operator<<(QDBusArgument& argument, const StringFields<count>& structure) {
    argument.beginStructure();
    for (int field = 0; field < count; ++field) {
        argument << structure.fields.value(field);
    }
    argument.endStructure();
    return argument;
}

template <int count>
const QDBusArgument& operator>>(const QDBusArgument& argument, StringFields<count>& structure) {
    argument.beginStructure();
    structure.fields.clear();
    for (int field = 0; field < count; ++field) {
        argument >> structure.fields.emplace_back();
    }
    argument.endStructure();
    return argument;
}

}  // namespace keyturn::testing

Q_DECLARE_METATYPE(keyturn::testing::StringFields<2>)
Q_DECLARE_METATYPE(keyturn::testing::StringFields<3>)

namespace keyturn::testing {

// An array of structures of `count` strings, one per row.
template <int count>
QVariant arrayOfStringFields(const std::vector<QList<QString>>& rows) {
    static const bool registered = [] {
        qDBusRegisterMetaType<StringFields<count>>();
        qDBusRegisterMetaType<QList<StringFields<count>>>();
        return true;
    }();
    (void)registered;
    QList<StringFields<count>> array;
    for (const QList<QString>& row : rows) {
        array.append({row});
    }
    return QVariant::fromValue(array);
}

class DbusStandIn : public ServiceStandIn {
public:
    enum class Sender { owner, stranger };

    // Serves the object at path of the bus at busAddress; the service appears with own().
    // A shape's destructor calls stop() first, so no call reaches a shape partly gone.
    DbusStandIn(const std::string& busAddress, QString service, QString path, QString interface,
                std::vector<std::string> names);
    ~DbusStandIn() override;

    // Takes the service's name: the service appears (again); false when the bus refused.
    bool own();
    // Releases the name: the service leaves.
    void vanish();
    // Sends a signal of the service's interface `count` times, from the name's owner or from
    // another connection on the same bus; returns once the bus has passed them on.
    void sendSignal(const QString& name, const QList<QVariant>& arguments,
                    Sender sender = Sender::owner, int count = 1);

    std::size_t heldAnswers() override;
    void releaseHeld() override;

protected:
    // The reply to one call (an error reply for what the service does not offer), made on the
    // stand-in's thread; an invalid message for none.
    virtual QDBusMessage reply(const QDBusMessage& call) = 0;

    // The reply to a selection of the source at index (none for a name the service lacks),
    // carried out as scripted: replyFor(taken) at once, a little later, held, or never.
    QDBusMessage selection(std::optional<std::size_t> index,
                           const std::function<QDBusMessage(bool taken)>& replyFor);

    void stop();

private:
    class Dispatcher;
    void handle(const QDBusMessage& call);
    QDBusConnection stranger();

    QString service_;
    QString path_;
    QString interface_;
    QString address_;
    QString connectionName_;
    QDBusConnection connection_;
    QThread thread_;
    std::unique_ptr<Dispatcher> dispatcher_;
    std::mutex heldMutex_;
    std::vector<QDBusMessage> held_;
};

}  // namespace keyturn::testing
