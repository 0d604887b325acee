#include "platform/linux/input_sources/kde/kde_keyboard_layouts.h"

#include <utility>

#include "platform/api/notices.h"
#include "platform/linux/input_sources/dbus/bounded_calls.h"
#include "platform/linux/input_sources/dbus/reply_values.h"
#include "platform/linux/input_sources/dbus/service_presence.h"
#include "platform/linux/input_sources/dbus/signal_relay.h"
#include "platform/linux/input_sources/kde/kxkb_variants.h"
#include "platform/linux/posix/config_home.h"
#include "platform/linux/posix/file_helpers.h"

namespace keyturn::platform::input_sources::kde {

namespace {

constexpr const char* kPath = "/Layouts";
constexpr const char* kInterface = "org.kde.KeyboardLayouts";

void reportFailure(const std::string& call, const char* reason) {
    postNotice(
        {"log.desktopLayoutServiceFailed", {std::string(kKeyboardService) + " " + call, reason}});
}

// The first argument of a reply, or none: the calls have said why a reply is missing, and a
// reply without arguments is told here.
std::optional<QVariant> firstArgument(const dbus::BoundedCalls::Reply& reply, const char* method) {
    if (!reply) {
        return std::nullopt;
    }
    if (reply->isEmpty()) {
        reportFailure(method, "an answer without a value");
        return std::nullopt;
    }
    return reply->first();
}

std::string readSettings(const std::string& path) {
    return posix::readRegularFile(path).bytes.value_or(std::string());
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

// The snapshot from the replies of getLayoutsList and getLayout, with the variants from
// Plasma's keyboard settings.
std::optional<LayoutSnapshot> snapshotFrom(const dbus::BoundedCalls::Reply& listReply,
                                           const dbus::BoundedCalls::Reply& activeReply,
                                           const std::string& kxkbrcPath) {
    const auto list = firstArgument(listReply, "getLayoutsList");
    const auto active = list ? firstArgument(activeReply, "getLayout") : std::nullopt;
    if (!active) {
        return std::nullopt;
    }
    // (short name, display name, long name) of each layout; the long name is its description.
    std::vector<std::string> names;
    std::vector<std::string> descriptions;
    for (auto& layout : dbus::leadingStringsOfStructures(*list, 3)) {
        names.push_back(std::move(layout[0]));
        descriptions.push_back(std::move(layout[2]));
    }
    return LayoutSnapshot{
        identifiersOf(names, variantsFromSettings(readSettings(kxkbrcPath), names)),
        active->toUInt(), std::move(descriptions)};
}

}  // namespace

KdeKeyboardLayouts::KdeKeyboardLayouts(std::string kxkbrcPath)
    : kxkbrcPath_(std::move(kxkbrcPath)),
      calls_(std::make_unique<dbus::BoundedCalls>(QDBusConnection::sessionBus(), kKeyboardService,
                                                  kPath, kInterface)) {
    changes_.push_back(std::make_unique<dbus::SignalRelay>(
        QDBusConnection::sessionBus(), kKeyboardService, kPath, kInterface, "layoutListChanged",
        [this](const QDBusMessage&) { forget(); }));
    // Each switch, ours too, announces the new index; the list it indexes stays, so a switch
    // right after needs no fresh read of it.
    changes_.push_back(std::make_unique<dbus::SignalRelay>(
        QDBusConnection::sessionBus(), kKeyboardService, kPath, kInterface, "layoutChanged",
        [this](const QDBusMessage& message) { takeLayoutChanged(message); }));
    ownerChanged_ =
        dbus::watchName(QDBusConnection::sessionBus(), kKeyboardService, [this] { forget(); });
}

KdeKeyboardLayouts::~KdeKeyboardLayouts() = default;

void KdeKeyboardLayouts::takeLayoutChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() == 1 && arguments.first().typeId() == QMetaType::UInt) {
        activated(arguments.first().toUInt());
    } else {
        forget();
    }
    tellCurrent();
}

// The list and the active layout in one wait.
std::optional<LayoutSnapshot> KdeKeyboardLayouts::readSnapshot() {
    const auto replies = calls_->callTogether({{"getLayoutsList", {}}, {"getLayout", {}}});
    return snapshotFrom(replies[0], replies[1], kxkbrcPath_);
}

// The selection and the read-back in one wait: the service takes the calls in order, so the
// reads see what setLayout did.
IndexedLayouts::Selection KdeKeyboardLayouts::selectAndReadBack(unsigned index) {
    const auto replies = calls_->callTogether(
        {{"setLayout", {QVariant::fromValue(index)}}, {"getLayoutsList", {}}, {"getLayout", {}}});
    const auto accepted = firstArgument(replies[0], "setLayout");
    if (accepted && !accepted->toBool()) {
        reportFailure("setLayout " + std::to_string(index), "refused");
    }
    return {accepted && accepted->toBool(), snapshotFrom(replies[1], replies[2], kxkbrcPath_)};
}

ProviderCandidate kdeCandidate() {
    return {
        .name = "kde",
        .description = "KDE Plasma keyboard layouts",
        .present =
            [] { return dbus::nameHasOwner(QDBusConnection::sessionBus(), kKeyboardService); },
        .make =
            [] {
                return std::make_unique<KdeKeyboardLayouts>(posix::configHomeFromEnvironment() +
                                                            "/kxkbrc");
            },
        .watch =
            [](std::function<void()> changed) {
                return dbus::watchName(QDBusConnection::sessionBus(), kKeyboardService,
                                       std::move(changed));
            },
    };
}

}  // namespace keyturn::platform::input_sources::kde
