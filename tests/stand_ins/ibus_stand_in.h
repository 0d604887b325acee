#pragma once

// A service shaped like IBus's daemon on its own bus: the global engine (as an engine
// description in the GlobalEngine property), SetGlobalEngine, the GlobalEngineChanged signal
// after each change, and the Address property. Its engines are the preloaded ones of GSettings'
// keyfile backend (GSETTINGS_BACKEND=keyfile), written under XDG_CONFIG_HOME when made.

#include <QDBusVariant>
#include <QVariantMap>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "stand_ins/dbus_stand_in.h"

namespace keyturn::testing {

class IbusStandIn final : public DbusStandIn {
public:
    IbusStandIn(const std::string& busAddress, std::vector<std::string> engines)
        : DbusStandIn(busAddress, "org.freedesktop.IBus", "/org/freedesktop/IBus",
                      "org.freedesktop.IBus", engines),
          address_(QString::fromStdString(busAddress)) {
        writePreloadedEngines(engines);
    }
    ~IbusStandIn() override { stop(); }

private:
    // The GlobalEngineChanged signal with the current engine's name.
    void announceCurrent() {
        sendSignal("GlobalEngineChanged", {QString::fromStdString(currentName())});
    }

    static void writePreloadedEngines(const std::vector<std::string>& engines) {
        const std::filesystem::path folder =
            std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "glib-2.0/settings";
        std::filesystem::create_directories(folder);
        std::string list;
        for (const std::string& engine : engines) {
            list += (list.empty() ? "'" : ", '") + engine + "'";
        }
        std::ofstream(folder / "keyfile")
            << "[desktop/ibus/general]\npreload-engines=[" << list << "]\n";
    }

    // A variant holding the engine description ("IBusEngineDesc", attachments, name, long
    // name, description), the way the property's value comes.
    QVariant engineDescription() {
        const QString name = QString::fromStdString(currentName());
        QDBusArgument description;
        description.beginStructure();
        description << QString("IBusEngineDesc") << QVariantMap() << name << name << QString();
        description.endStructure();
        return QVariant::fromValue(QDBusVariant(QVariant::fromValue(description)));
    }

    QDBusMessage reply(const QDBusMessage& call) override {
        const QString method = call.member();
        if (method == "Get") {
            const QString property = call.arguments().value(1).toString();
            const QVariant value = property == "Address" ? QVariant(address_) : engineDescription();
            return call.createReply(QVariant::fromValue(QDBusVariant(value)));
        }
        if (method == "SetGlobalEngine") {
            const std::string asked = call.arguments().value(0).toString().toStdString();
            return selection(indexOf(asked), [this, &call](bool taken) {
                if (!taken) {
                    return call.createErrorReply(QDBusError::Failed, "Cannot find engine");
                }
                announceCurrent();
                return call.createReply();
            });
        }
        return call.createErrorReply(QDBusError::UnknownMethod, method);
    }

    QString address_;
};

}  // namespace keyturn::testing
