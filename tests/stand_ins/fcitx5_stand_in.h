#pragma once

// An fcitx5-shaped service: the controller's group, its input methods, the current one and
// SetCurrentIM, in one group named "Default".

#include "stand_ins/dbus_stand_in.h"

namespace keyturn::testing {

class Fcitx5StandIn final : public DbusStandIn {
public:
    Fcitx5StandIn(const std::string& busAddress, std::vector<std::string> inputMethods)
        : DbusStandIn(busAddress, "org.fcitx.Fcitx5", "/controller", "org.fcitx.Fcitx.Controller1",
                      std::move(inputMethods)) {}
    ~Fcitx5StandIn() override { stop(); }

private:
    QDBusMessage reply(const QDBusMessage& call) override {
        const QString method = call.member();
        if (method == "CurrentInputMethodGroup") {
            return call.createReply(QString("Default"));
        }
        if (method == "InputMethodGroupInfo") {
            std::vector<QList<QString>> items;
            for (const std::string& name : names()) {
                items.push_back({QString::fromStdString(name), QString()});
            }
            return call.createReply(QList<QVariant>{QString("us"), arrayOfStringFields<2>(items)});
        }
        if (method == "CurrentInputMethod") {
            return call.createReply(QString::fromStdString(currentName()));
        }
        if (method == "SetCurrentIM") {
            const std::string asked = call.arguments().value(0).toString().toStdString();
            return selection(indexOf(asked), [&call](bool taken) {
                return taken ? call.createReply()
                             : call.createErrorReply("org.fcitx.Fcitx.Error", "not taken");
            });
        }
        return call.createErrorReply(QDBusError::UnknownMethod, method);
    }
};

}  // namespace keyturn::testing
