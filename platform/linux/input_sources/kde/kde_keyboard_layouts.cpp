#include "platform/linux/input_sources/kde/kde_keyboard_layouts.h"

#include <QDBusArgument>
#include <utility>

#include "platform/api/notices.h"
#include "platform/linux/input_sources/dbus/bus_name_watch.h"
#include "platform/linux/input_sources/dbus/bus_signal_relay.h"
#include "platform/linux/input_sources/dbus/session_bus_call.h"
#include "platform/linux/input_sources/kde/kxkb_variants.h"
#include "platform/linux/posix/config_home.h"
#include "platform/linux/posix/file_helpers.h"

namespace keyturn::platform::input_sources::kde {

namespace {

constexpr const char* kPath = "/Layouts";
constexpr const char* kInterface = "org.kde.KeyboardLayouts";

// Calls one method of the layout service; its first reply argument, or none after a line
// that says what went wrong.
std::optional<QVariant> callLayouts(const char* method, const QList<QVariant>& arguments = {}) {
    QString error;
    const auto reply =
        callOnSessionBus({kKeyboardService, kPath, kInterface, method}, arguments, &error);
    if (!reply || reply->isEmpty()) {
        postNotice({"log.desktopLayoutServiceFailed",
                    {std::string(kKeyboardService) + " " + method, error.toStdString()}});
        return std::nullopt;
    }
    return reply->first();
}

// The short names of the layouts, from the service's list of (short name, display name, long
// name) structures.
std::vector<std::string> shortNamesFrom(const QVariant& reply) {
    std::vector<std::string> names;
    const auto argument = reply.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString shortName;
        QString displayName;
        QString longName;
        argument.beginStructure();
        argument >> shortName >> displayName >> longName;
        argument.endStructure();
        names.push_back(shortName.toStdString());
    }
    argument.endArray();
    return names;
}

std::string readSettings(const std::string& path) {
    int error = 0;
    auto file = posix::readFileVersion(path, error);
    return file ? file->bytes : std::string();
}

std::vector<std::string> identifiersOf(const std::vector<std::string>& names,
                                       const std::vector<std::string>& variants) {
    std::vector<std::string> identifiers;
    for (std::size_t index = 0; index < names.size(); ++index) {
        std::string identifier = "kde:" + names[index];
        if (index < variants.size() && !variants[index].empty()) {
            identifier += "(" + variants[index] + ")";
        }
        identifiers.push_back(std::move(identifier));
    }
    return identifiers;
}

}  // namespace

KdeKeyboardLayouts::KdeKeyboardLayouts(std::string kxkbrcPath)
    : kxkbrcPath_(std::move(kxkbrcPath)),
      listChanged_(std::make_unique<BusSignalRelay>(kKeyboardService, kPath, kInterface,
                                                    "layoutListChanged", [this] { forget(); })),
      layoutChanged_(std::make_unique<BusSignalRelay>(kKeyboardService, kPath, kInterface,
                                                      "layoutChanged", [this] { forget(); })),
      ownerChanged_(std::make_unique<BusNameWatch>(kKeyboardService, [this] { forget(); })) {}

KdeKeyboardLayouts::~KdeKeyboardLayouts() = default;

std::string KdeKeyboardLayouts::description() const {
    return "KDE Plasma keyboard layouts";
}

std::optional<LayoutSnapshot> KdeKeyboardLayouts::readSnapshot() {
    const auto list = callLayouts("getLayoutsList");
    const auto active = list ? callLayouts("getLayout") : std::nullopt;
    if (!active) {
        return std::nullopt;
    }
    const std::vector<std::string> names = shortNamesFrom(*list);
    return LayoutSnapshot{
        identifiersOf(names, variantsFromSettings(readSettings(kxkbrcPath_), names)),
        active->toUInt()};
}

bool KdeKeyboardLayouts::requestLayout(unsigned index) {
    const auto accepted = callLayouts("setLayout", {QVariant::fromValue(index)});
    if (accepted && !accepted->toBool()) {
        postNotice(
            {"log.desktopLayoutServiceFailed",
             {std::string(kKeyboardService) + " setLayout " + std::to_string(index), "refused"}});
    }
    return accepted && accepted->toBool();
}

ProviderCandidate kdeCandidate() {
    return {
        .name = "kde",
        .present = [] { return sessionBusHasOwner(kKeyboardService); },
        .make =
            [] {
                return std::make_unique<KdeKeyboardLayouts>(posix::configHomeFromEnvironment() +
                                                            "/kxkbrc");
            },
        .watch =
            [](std::function<void()> changed) {
                return std::make_unique<BusNameWatch>(kKeyboardService, std::move(changed));
            },
    };
}

}  // namespace keyturn::platform::input_sources::kde
