#include "platform/linux/input_sources/sway/sway_inputs.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace keyturn::platform::input_sources::sway {

namespace {

std::optional<QJsonArray> arrayFrom(std::string_view json) {
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())));
    if (!document.isArray()) {
        return std::nullopt;
    }
    return document.array();
}

// A keyboard some of whose layouts have no name (one that brought its own keymap) is left
// out: its layouts cannot be told apart.
std::optional<SwayKeyboard> keyboardFrom(const QJsonObject& input) {
    if (input["type"].toString() != "keyboard") {
        return std::nullopt;
    }
    SwayKeyboard keyboard{input["identifier"].toString().toStdString(),
                          {},
                          static_cast<unsigned>(input["xkb_active_layout_index"].toInt())};
    for (const QJsonValue& name : input["xkb_layout_names"].toArray()) {
        if (!name.isString() || name.toString().isEmpty()) {
            return std::nullopt;
        }
        keyboard.layoutNames.push_back(name.toString().toStdString());
    }
    if (keyboard.layoutNames.empty()) {
        return std::nullopt;
    }
    return keyboard;
}

}  // namespace

std::optional<std::vector<SwayKeyboard>> keyboardsFromInputs(std::string_view json) {
    const auto inputs = arrayFrom(json);
    if (!inputs) {
        return std::nullopt;
    }
    std::vector<SwayKeyboard> keyboards;
    for (const QJsonValue& input : *inputs) {
        if (auto keyboard = keyboardFrom(input.toObject())) {
            keyboards.push_back(std::move(*keyboard));
        }
    }
    return keyboards;
}

bool commandsSucceeded(std::string_view json) {
    const auto results = arrayFrom(json);
    if (!results || results->isEmpty()) {
        return false;
    }
    for (const QJsonValue& result : *results) {
        if (!result.toObject()["success"].toBool()) {
            return false;
        }
    }
    return true;
}

}  // namespace keyturn::platform::input_sources::sway
