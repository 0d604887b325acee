#include "platform/linux/input_sources/ibus/ibus_provider.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <utility>

#include "platform/linux/input_sources/common/source_text.h"
#include "platform/linux/input_sources/ibus/daemon_handshake.h"
#include "platform/linux/input_sources/ibus/ibus_address.h"
#include "platform/linux/input_sources/ibus/ibus_presence_watch.h"

namespace keyturn::platform::input_sources::ibus {

namespace {

constexpr const char* kService = "org.freedesktop.IBus";
constexpr const char* kPath = "/org/freedesktop/IBus";
constexpr const char* kPrefix = "ibus:";

InputSource engineNamed(const std::string& engine, std::uint64_t handle) {
    return sourceNamed(kPrefix, engine, handle, engine.starts_with("xkb:"));
}

// The name and long name of an engine description: variants around the structure
// ("IBusEngineDesc", attachments a{sv}, name, long name, ...).
std::optional<std::pair<std::string, std::string>> engineNames(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    if (value.userType() != qMetaTypeId<QDBusArgument>()) {
        return std::nullopt;
    }
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::StructureType) {
        return std::nullopt;
    }
    QString typeName;
    QVariantMap attachments;
    QString name;
    QString longName;
    argument.beginStructure();
    argument >> typeName >> attachments >> name >> longName;
    argument.endStructure();
    if (name.isEmpty()) {
        return std::nullopt;
    }
    return std::pair(name.toStdString(), longName.toStdString());
}

std::optional<std::string> engineName(const QVariant& value) {
    auto names = engineNames(value);
    return names ? std::optional(std::move(names->first)) : std::nullopt;
}

// Each connection to a daemon gets a name of its own, so an old one closing never closes a new.
QString newConnectionName() {
    static std::atomic<int> made{0};
    return QString("keyturn-ibus-%1").arg(++made);
}

QDBusConnection connectToDaemon(const DaemonAddress& daemon) {
    return QDBusConnection::connectToBus(QString::fromStdString(daemon.address),
                                         newConnectionName());
}

bool answers(QDBusConnection bus) {
    dbus::BoundedCalls properties(bus, kService, kPath, "org.freedesktop.DBus.Properties");
    return properties.call("Get", {QString(kService), QString("Address")}).has_value();
}

}  // namespace

IbusProvider::IbusProvider(QDBusConnection bus, std::unique_ptr<PreloadEngines> engines)
    : ibus_(bus, kService, kPath, kService),
      properties_(bus, kService, kPath, "org.freedesktop.DBus.Properties"),
      engines_(std::move(engines)),
      names_(kPrefix,
             [this](const std::vector<std::string>& engines) { return longNames(engines); }) {
    current_ = globalEngine();
    engineChanges_ = std::make_unique<dbus::SignalRelay>(
        bus, kService, kPath, kService, "GlobalEngineChanged", [this](const QDBusMessage& message) {
            const auto arguments = message.arguments();
            if (!arguments.isEmpty()) {
                current_ = arguments.first().toString().toStdString();
                if (currentChanged_) {
                    currentChanged_(currentKeyboardInputSource());
                }
            }
        });
}

IbusProvider::~IbusProvider() {
    engineChanges_.reset();
    QDBusConnection::disconnectFromBus(ibus_.connection().name());
}

std::optional<std::vector<InputSource>> IbusProvider::enabledKeyboardInputSources() {
    const auto names = engines_->names();
    if (!names) {
        return std::nullopt;
    }
    std::vector<InputSource> sources;
    for (const std::string& name : *names) {
        sources.push_back(engineNamed(name, sources.size()));
    }
    names_.nameAll(sources);
    return sources;
}

std::optional<InputSource> IbusProvider::currentKeyboardInputSource() {
    if (!current_) {
        return std::nullopt;
    }
    InputSource source = engineNamed(*current_, 0);
    names_.nameKept(source);
    return source;
}

// The daemon describes the engines it knows of these, in an array of variants.
std::optional<std::map<std::string, std::string>> IbusProvider::longNames(
    const std::vector<std::string>& engines) {
    QStringList asked;
    for (const std::string& engine : engines) {
        asked.push_back(QString::fromStdString(engine));
    }
    const auto reply = ibus_.call("GetEnginesByNames", {asked});
    if (!reply || reply->isEmpty() || reply->first().userType() != qMetaTypeId<QDBusArgument>()) {
        return std::nullopt;
    }
    std::map<std::string, std::string> names;
    QVariantList descriptions;
    reply->first().value<QDBusArgument>() >> descriptions;
    for (const QVariant& description : descriptions) {
        if (auto described = engineNames(description)) {
            names.insert(std::move(*described));
        }
    }
    return names;
}

void IbusProvider::watchCurrentInputSource(
    std::function<void(const std::optional<InputSource>&)> changed) {
    currentChanged_ = std::move(changed);
}

std::optional<std::string> IbusProvider::globalEngine() {
    const auto reply = properties_.call("Get", {QString(kService), QString("GlobalEngine")});
    return reply && !reply->isEmpty() ? engineName(reply->first()) : std::nullopt;
}

int IbusProvider::selectInputSource(const InputSource& source) {
    const std::string engine = nameAfter(kPrefix, source);
    if (engine.empty()) {
        return kSelectionFailed;
    }
    if (!ibus_.call("SetGlobalEngine", {QString::fromStdString(engine)})) {
        return kSelectionFailed;
    }
    const auto selected = globalEngine();
    if (selected) {
        current_ = selected;
    }
    return selected == engine ? 0 : kSelectionFailed;
}

ProviderCandidate ibusCandidate() {
    return {
        .name = "ibus",
        .description = "IBus engines",
        .present =
            [] {
                if (sessionIsGnome()) {
                    return false;
                }
                const auto daemon = daemonAddress(addressEnvironmentOfProcess());
                if (!daemon || !daemonAnswersHandshake(daemon->address)) {
                    return false;
                }
                QDBusConnection bus = connectToDaemon(*daemon);
                const bool present = bus.isConnected() && answers(bus);
                QDBusConnection::disconnectFromBus(bus.name());
                return present;
            },
        // Made also when forced by name, whatever the daemon's state: Qt connects every
        // connection of the process on one thread of its own, so connecting to a daemon that
        // does not answer would hold them all, the main thread's included.
        .make = []() -> std::unique_ptr<InputSourceProvider> {
            const auto daemon = daemonAddress(addressEnvironmentOfProcess());
            QDBusConnection bus = daemon && daemonAnswersHandshake(daemon->address)
                                      ? connectToDaemon(*daemon)
                                      : QDBusConnection(newConnectionName());
            return std::make_unique<IbusProvider>(bus, std::make_unique<PreloadEngines>());
        },
        .watch =
            [](std::function<void()> changed) {
                return watchDaemon(addressEnvironmentOfProcess(), std::move(changed));
            },
    };
}

}  // namespace keyturn::platform::input_sources::ibus
