#include "platform/linux/input_sources/fcitx5/fcitx5_provider.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <utility>

#include "platform/api/notices.h"
#include "platform/linux/input_sources/common/source_text.h"
#include "platform/linux/input_sources/dbus/reply_values.h"
#include "platform/linux/input_sources/dbus/service_presence.h"
#include "platform/linux/input_sources/fcitx5/fcitx5_hot_keys.h"

namespace keyturn::platform::input_sources::fcitx5 {

namespace {

constexpr const char* kService = "org.fcitx.Fcitx5";
constexpr const char* kPrefix = "fcitx5:";
constexpr const char* kGlobalConfig = "fcitx://config/global";
// The hot keys with which fcitx5 itself changes the input method or the group.
constexpr const char* kSwitchingHotKeys[] = {"TriggerKeys", "EnumerateForwardKeys",
                                             "EnumerateBackwardKeys", "EnumerateGroupForwardKeys",
                                             "EnumerateGroupBackwardKeys"};

InputSource inputMethodNamed(const std::string& name, std::uint64_t handle) {
    return sourceNamed(kPrefix, name, handle, name.starts_with("keyboard-"));
}

// A configuration value (nested a{sv} in variants) as plain maps and strings.
QVariant plain(const QVariant& value) {
    if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        return plain(value.value<QDBusVariant>().variant());
    }
    if (value.userType() != qMetaTypeId<QDBusArgument>()) {
        return value;
    }
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::MapType) {
        return {};
    }
    QVariantMap map;
    argument.beginMap();
    while (!argument.atEnd()) {
        QString key;
        QDBusVariant entry;
        argument.beginMapEntry();
        argument >> key >> entry;
        argument.endMapEntry();
        map.insert(key, plain(entry.variant()));
    }
    argument.endMap();
    return map;
}

// The input method a CurrentInputMethod reply names; none for none or no answer.
std::optional<std::string> inputMethodOf(const dbus::BoundedCalls::Reply& reply) {
    const auto name = dbus::BoundedCalls::firstString(reply);
    if (!name || name->isEmpty()) {
        return std::nullopt;
    }
    return name->toStdString();
}

}  // namespace

Fcitx5Provider::Fcitx5Provider(QDBusConnection bus)
    : controller_(std::move(bus), kService, "/controller", "org.fcitx.Fcitx.Controller1"),
      names_(kPrefix, [this](const std::vector<std::string>&) { return displayNames(); }) {}

// One wait for the group, its list (of the group read last time) and the current input method,
// which is kept for the request that follows in the same turn; a second only when the group
// has changed since.
std::optional<std::vector<InputSource>> Fcitx5Provider::enabledKeyboardInputSources() {
    auto replies = controller_.callTogether({{"CurrentInputMethodGroup", {}},
                                             {"InputMethodGroupInfo", {lastGroup_}},
                                             {"CurrentInputMethod", {}}});
    const auto group = dbus::BoundedCalls::firstString(replies[0]);
    if (!group) {
        return std::nullopt;
    }
    keptCurrent_.keep(inputMethodOf(replies[2]));
    auto info = replies[1];
    if (*group != lastGroup_) {
        lastGroup_ = *group;
        info = controller_.call("InputMethodGroupInfo", {*group});
    }
    if (!info || info->size() < 2) {
        return std::nullopt;
    }
    std::vector<InputSource> sources;
    // (input method, layout) pairs.
    for (const std::string& name : dbus::firstStringsOfStructures(info->at(1), 2)) {
        sources.push_back(inputMethodNamed(name, sources.size()));
    }
    names_.nameAll(sources);
    return sources;
}

std::optional<InputSource> Fcitx5Provider::currentKeyboardInputSource() {
    std::optional<std::string> name;
    if (const auto& kept = keptCurrent_.kept()) {
        name = *kept;
        keptCurrent_.drop();
    } else {
        name = inputMethodOf(controller_.call("CurrentInputMethod"));
    }
    if (!name) {
        return std::nullopt;
    }
    InputSource source = inputMethodNamed(*name, 0);
    names_.nameKept(source);
    return source;
}

// (unique name, name, native name, icon, label, language, configurable) of each.
std::optional<std::map<std::string, std::string>> Fcitx5Provider::displayNames() {
    const auto reply = controller_.call("AvailableInputMethods");
    if (!reply || reply->isEmpty()) {
        return std::nullopt;
    }
    std::map<std::string, std::string> names;
    for (auto& method : dbus::leadingStringsOfStructures(reply->first(), 2)) {
        names[method[0]] = std::move(method[1]);
    }
    return names;
}

// Set and read back in one wait: fcitx5 answers the second after it carried out the first.
int Fcitx5Provider::selectInputSource(const InputSource& source) {
    const std::string name = nameAfter(kPrefix, source);
    if (name.empty()) {
        return kSelectionFailed;
    }
    const auto replies = controller_.callTogether(
        {{"SetCurrentIM", {QString::fromStdString(name)}}, {"CurrentInputMethod", {}}});
    return replies[0] && inputMethodOf(replies[1]) == name ? 0 : kSelectionFailed;
}

std::vector<std::pair<std::string, std::vector<std::string>>> Fcitx5Provider::switchingHotKeys() {
    const auto reply = controller_.call("GetConfig", {QString(kGlobalConfig)});
    if (!reply || reply->isEmpty()) {
        return {};
    }
    const QVariantMap hotKeys = plain(reply->first()).toMap().value("Hotkey").toMap();
    std::vector<std::pair<std::string, std::vector<std::string>>> keys;
    for (const char* setting : kSwitchingHotKeys) {
        auto& list = keys.emplace_back(setting, std::vector<std::string>{}).second;
        // A list is stored as a map from "0", "1" ... to the keys.
        for (const QVariant& key : hotKeys.value(setting).toMap()) {
            list.push_back(key.toString().toStdString());
        }
    }
    return keys;
}

void Fcitx5Provider::combinationChosen(const std::string& shiftRawValue,
                                       const std::string& key2RawValue) {
    std::vector<std::string> firingKeys;
    std::vector<std::string> settings;
    for (const auto& [setting, keys] : switchingHotKeys()) {
        const auto firing = hotKeysFiringOnCombination(keys, shiftRawValue, key2RawValue);
        if (!firing.empty()) {
            firingKeys.insert(firingKeys.end(), firing.begin(), firing.end());
            settings.push_back(setting);
        }
    }
    if (!firingKeys.empty()) {
        postNotice({"log.fcitx5HotKeyClash", {joined(firingKeys), joined(settings)}});
    }
}

ProviderCandidate fcitx5Candidate() {
    return {
        .name = "fcitx5",
        .description = "fcitx5 input methods",
        .present = [] { return dbus::nameHasOwner(QDBusConnection::sessionBus(), kService); },
        .make = [] { return std::make_unique<Fcitx5Provider>(QDBusConnection::sessionBus()); },
        .watch =
            [](std::function<void()> changed) {
                return dbus::watchName(QDBusConnection::sessionBus(), kService, std::move(changed));
            },
    };
}

}  // namespace keyturn::platform::input_sources::fcitx5
