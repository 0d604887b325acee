#pragma once

// A service shaped like Plasma's keyboard layout service: getLayoutsList, getLayout and
// setLayout by index, and the layoutChanged signal after each change of the active layout.

#include "stand_ins/dbus_stand_in.h"

namespace keyturn::testing {

class KdeStandIn final : public DbusStandIn {
public:
    KdeStandIn(const std::string& busAddress, std::vector<std::string> layouts)
        : DbusStandIn(busAddress, "org.kde.keyboard", "/Layouts", "org.kde.KeyboardLayouts",
                      std::move(layouts)) {}
    ~KdeStandIn() override { stop(); }

private:
    // The layoutChanged signal with the active layout's index.
    void announceCurrent() { sendSignal("layoutChanged", {static_cast<unsigned>(current())}); }

    QDBusMessage reply(const QDBusMessage& call) override {
        const QString method = call.member();
        if (method == "getLayoutsList") {
            std::vector<QList<QString>> layouts;
            for (const std::string& name : names()) {
                const QString text = QString::fromStdString(name);
                layouts.push_back({text, text, text});
            }
            return call.createReply(arrayOfStringFields<3>(layouts));
        }
        if (method == "getLayout") {
            return call.createReply(static_cast<unsigned>(current()));
        }
        if (method == "setLayout") {
            return selection(call.arguments().value(0).toUInt(), [this, &call](bool taken) {
                if (taken) {
                    announceCurrent();
                }
                return call.createReply(taken);
            });
        }
        return call.createErrorReply(QDBusError::UnknownMethod, method);
    }
};

}  // namespace keyturn::testing
