#include "platform/linux/input_sources/gnome/gnome_input_sources.h"

#include <QStringList>
#include <cstdlib>

#include "platform/api/notices.h"
#include "platform/linux/input_sources/dbus/bus_name_watch.h"
#include "platform/linux/input_sources/dbus/bus_signal_relay.h"
#include "platform/linux/input_sources/dbus/session_bus_call.h"
#include "platform/linux/input_sources/gnome/gsettings_values.h"
#include "platform/linux/input_sources/gnome/shell_extension.h"

namespace keyturn::platform::input_sources::gnome {

namespace {

BusMethod extensionMethod(const char* name) {
    return {kExtensionService, kExtensionPath, kExtensionInterface, name};
}

// The (type, id) the extension names as current, or none without the extension.
std::optional<std::pair<std::string, std::string>> currentSource() {
    const auto reply = callOnSessionBus(extensionMethod("Current"));
    if (!reply || reply->size() != 2) {
        return std::nullopt;
    }
    return std::pair{(*reply)[0].toString().toStdString(), (*reply)[1].toString().toStdString()};
}

bool desktopIsGnome() {
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    if (!desktops) {
        return false;
    }
    return QString(desktops).split(':').contains("GNOME", Qt::CaseInsensitive);
}

}  // namespace

GnomeInputSources::GnomeInputSources()
    : changed_(std::make_unique<BusSignalRelay>(
          kExtensionService, kExtensionPath, kExtensionInterface, "Changed", [this] { forget(); })),
      extensionWatch_(std::make_unique<BusNameWatch>(kExtensionService, [this] { forget(); })) {}

GnomeInputSources::~GnomeInputSources() = default;

std::string GnomeInputSources::description() const {
    return "GNOME input sources";
}

std::optional<LayoutSnapshot> GnomeInputSources::readSnapshot() {
    auto sources = readStringPairs("org.gnome.desktop.input-sources", "sources");
    if (!sources) {
        postNotice({"log.desktopLayoutServiceFailed",
                    {"GSettings org.gnome.desktop.input-sources", "schema not installed"}});
        return std::nullopt;
    }
    sources_ = std::move(*sources);
    const auto current = currentSource();
    LayoutSnapshot snapshot;
    for (std::size_t index = 0; index < sources_.size(); ++index) {
        snapshot.identifiers.push_back("gnome:" + sources_[index].first + ":" +
                                       sources_[index].second);
        if (current == sources_[index]) {
            snapshot.active = static_cast<unsigned>(index);
        }
    }
    return snapshot;
}

bool GnomeInputSources::requestLayout(unsigned index) {
    const auto& [type, id] = sources_[index];
    QString error;
    const auto reply =
        callOnSessionBus(extensionMethod("Activate"),
                         {QString::fromStdString(type), QString::fromStdString(id)}, &error);
    if (!reply) {
        if (sessionBusHasOwner(kExtensionService)) {
            postNotice({"log.desktopLayoutServiceFailed",
                        {std::string(kExtensionService) + " Activate", error.toStdString()}});
        } else {
            postNotice({"log.gnomeExtensionInactive", {kExtensionUuid}});
        }
        return false;
    }
    return !reply->isEmpty() && reply->first().toBool();
}

ProviderCandidate gnomeCandidate(std::string resourcesPath) {
    return {
        .name = "gnome",
        .present = desktopIsGnome,
        .make =
            [resourcesPath] {
                installExtensionIfMissing(extensionPlacesFor(resourcesPath));
                return std::make_unique<GnomeInputSources>();
            },
        .watch = nullptr,
    };
}

}  // namespace keyturn::platform::input_sources::gnome
