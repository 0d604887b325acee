#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

#include "platform/linux/input_sources/common/this_turn_only.h"

namespace keyturn::platform::input_sources::dbus {

// Method calls on one object of one service that never keep their thread waiting longer
// than kLongestCallMilliseconds (nor past the deadline of the switch it runs, see
// SwitchBudget), and never start the service through bus activation. A service that
// did not answer in time is not asked again until the main loop has turned, so one switch (a few
// calls in one turn) waits at most once; the next switch tries again. A call that fails is
// reported in a notice naming the service, the method and why; one that is not sent because the
// service is held as not answering is not reported again.
class BoundedCalls {
public:
    // Whether a failed call is reported: quiet where the caller makes its own sense of a missing
    // answer (a question to the bus itself, whose answer "no" is as good as none).
    enum class Failures { reported, quiet };

    BoundedCalls(QDBusConnection connection, QString service, QString path, QString interface,
                 Failures failures = Failures::reported);

    struct Call {
        QString method;
        QList<QVariant> arguments;
    };
    using Reply = std::optional<QList<QVariant>>;

    // The reply's arguments; none on an error reply, a timeout or while the service is held
    // as not answering.
    Reply call(const QString& method, const QList<QVariant>& arguments = {});
    // Sends the calls together and waits for all their replies, within the same time limit
    // altogether. The service takes them in the order given, so a later call sees what an
    // earlier one did: one wait instead of one per call.
    std::vector<Reply> callTogether(const std::vector<Call>& calls);

    // A reply's first argument as a string; none when it has no string there.
    static std::optional<QString> firstString(const Reply& reply);

    QDBusConnection& connection() { return connection_; }

private:
    // Holds the service as not answering for this turn, after a line saying why.
    void holdAsNotAnswering(const QString& method, const std::string& why);
    void reportFailure(const QString& method, const std::string& why) const;

    QDBusConnection connection_;
    QString service_;
    QString path_;
    QString interface_;
    Failures failures_;
    // Kept when the service did not answer in time: it is asked again in the next turn.
    ThisTurnOnly<bool> notAnswering_;
};

}  // namespace keyturn::platform::input_sources::dbus
