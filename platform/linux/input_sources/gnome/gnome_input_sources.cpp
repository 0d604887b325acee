#include "platform/linux/input_sources/gnome/gnome_input_sources.h"

#include <QStringList>

#include "platform/api/notices.h"
#include "platform/linux/input_sources/common/source_text.h"
#include "platform/linux/input_sources/dbus/bounded_calls.h"
#include "platform/linux/input_sources/dbus/reply_values.h"
#include "platform/linux/input_sources/dbus/service_presence.h"
#include "platform/linux/input_sources/dbus/signal_relay.h"
#include "platform/linux/input_sources/gnome/gsettings_values.h"
#include "platform/linux/input_sources/gnome/shell_extension.h"

namespace keyturn::platform::input_sources::gnome {

namespace {

// The (type, id) the extension names as current, or none without the extension.
std::optional<std::pair<std::string, std::string>> currentSource(dbus::BoundedCalls& extension) {
    const auto reply = extension.call("Current");
    if (!reply || reply->size() != 2) {
        return std::nullopt;
    }
    return std::pair{(*reply)[0].toString().toStdString(), (*reply)[1].toString().toStdString()};
}

}  // namespace

GnomeInputSources::GnomeInputSources()
    : extension_(std::make_unique<dbus::BoundedCalls>(
          QDBusConnection::sessionBus(), kExtensionService, kExtensionPath, kExtensionInterface)),
      changed_(std::make_unique<dbus::SignalRelay>(QDBusConnection::sessionBus(), kExtensionService,
                                                   kExtensionPath, kExtensionInterface, "Changed",
                                                   [this](const QDBusMessage&) {
                                                       forget();
                                                       tellCurrent();
                                                   })),
      extensionWatch_(
          dbus::watchName(QDBusConnection::sessionBus(), kExtensionService, [this] { forget(); })),
      names_("", [this](const std::vector<std::string>&) { return shellNames(); }) {}

GnomeInputSources::~GnomeInputSources() = default;

std::optional<LayoutSnapshot> GnomeInputSources::readSnapshot() {
    return snapshotWith(currentSource(*extension_));
}

// The sources from the settings, the current one as the extension names it.
std::optional<LayoutSnapshot> GnomeInputSources::snapshotWith(
    const std::optional<std::pair<std::string, std::string>>& current) {
    auto sources = readStringPairs("org.gnome.desktop.input-sources", "sources");
    if (!sources) {
        postNotice({"log.desktopLayoutServiceFailed",
                    {"GSettings org.gnome.desktop.input-sources", "schema not installed"}});
        return std::nullopt;
    }
    sources_ = std::move(*sources);
    LayoutSnapshot snapshot;
    std::vector<std::string> keys;
    for (std::size_t index = 0; index < sources_.size(); ++index) {
        keys.push_back(sources_[index].first + ":" + sources_[index].second);
        snapshot.identifiers.push_back("gnome:" + keys.back());
        if (current == sources_[index]) {
            snapshot.active = static_cast<unsigned>(index);
        }
    }
    snapshot.names = names_.namesOf(keys);
    return snapshot;
}

// (type, id, the name the shell shows) of each source.
std::optional<std::map<std::string, std::string>> GnomeInputSources::shellNames() {
    const auto reply = extension_->call("Names");
    if (!reply || reply->isEmpty()) {
        return std::nullopt;
    }
    std::map<std::string, std::string> names;
    for (auto& source : dbus::leadingStringsOfStructures(reply->first(), 3)) {
        names[source[0] + ":" + source[1]] = std::move(source[2]);
    }
    return names;
}

// The extension answers once the keyboard's layout group and IBus's engine show the source, or
// no when they do not within its limit (under ours): that answer is the read-back, so a
// selection asks the shell once. Without it the shell is asked what is current.
IndexedLayouts::Selection GnomeInputSources::selectAndReadBack(unsigned index) {
    const auto source = sources_[index];
    const auto reply = extension_->call(
        "Activate", {QString::fromStdString(source.first), QString::fromStdString(source.second)});
    if (!reply) {
        // The calls have said why; without the extension on the bus, also how to get it.
        if (!dbus::nameHasOwner(QDBusConnection::sessionBus(), kExtensionService)) {
            postNotice({"log.gnomeExtensionInactive", {kExtensionUuid}});
        }
        return {false, readSnapshot()};
    }
    const bool activated = !reply->isEmpty() && reply->first().toBool();
    return {activated, activated ? snapshotWith(source) : readSnapshot()};
}

ProviderCandidate gnomeCandidate(std::string resourcesPath) {
    return {
        .name = "gnome",
        .description = "GNOME input sources",
        .present = sessionIsGnome,
        .make =
            [resourcesPath] {
                installExtensionIfMissing(extensionPlacesFor(resourcesPath));
                return std::make_unique<GnomeInputSources>();
            },
        .watch = nullptr,
    };
}

}  // namespace keyturn::platform::input_sources::gnome
