#include "platform/linux/input_sources/hyprland/hyprland_devices.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace keyturn::platform::input_sources::hyprland {

namespace {

QStringList commaList(const QJsonValue& value) {
    return value.toString().split(',');
}

QJsonObject mainKeyboardOf(const QJsonArray& keyboards) {
    for (const QJsonValue& keyboard : keyboards) {
        if (keyboard.toObject()["main"].toBool()) {
            return keyboard.toObject();
        }
    }
    return keyboards.first().toObject();
}

}  // namespace

std::optional<HyprlandKeyboard> mainKeyboardFromDevices(std::string_view json) {
    QString text = QString::fromUtf8(json.data(), static_cast<qsizetype>(json.size()));
    text.replace(QRegularExpression(R"(:\s*none\b)"), ": null");
    const QJsonArray keyboards =
        QJsonDocument::fromJson(text.toUtf8()).object()["keyboards"].toArray();
    if (keyboards.isEmpty()) {
        return std::nullopt;
    }
    const QJsonObject keyboard = mainKeyboardOf(keyboards);
    const QStringList layouts = commaList(keyboard["layout"]);
    const QStringList variants = commaList(keyboard["variant"]);
    HyprlandKeyboard result{{}, static_cast<unsigned>(keyboard["active_layout_index"].toInt())};
    for (qsizetype index = 0; index < layouts.size(); ++index) {
        if (layouts[index].isEmpty()) {
            return std::nullopt;
        }
        QString layout = layouts[index];
        if (index < variants.size() && !variants[index].isEmpty()) {
            layout += "(" + variants[index] + ")";
        }
        result.layouts.push_back(layout.toStdString());
    }
    if (result.activeIndex < result.layouts.size()) {
        result.descriptions.resize(result.layouts.size());
        result.descriptions[result.activeIndex] =
            keyboard["active_keymap"].toString().toStdString();
    }
    return result;
}

}  // namespace keyturn::platform::input_sources::hyprland
