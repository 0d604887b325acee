#include "platform/linux/input_sources/dbus/reply_values.h"

#include <QDBusArgument>
#include <QString>
#include <utility>

namespace keyturn::platform::input_sources::dbus {

std::vector<std::string> firstStringsOfStructures(const QVariant& value, int fields) {
    std::vector<std::string> firsts;
    for (std::vector<std::string>& strings : leadingStringsOfStructures(value, fields)) {
        firsts.push_back(std::move(strings.front()));
    }
    return firsts;
}

std::vector<std::vector<std::string>> leadingStringsOfStructures(const QVariant& value,
                                                                 int fields) {
    std::vector<std::vector<std::string>> structures;
    const auto argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        argument.beginStructure();
        std::vector<std::string>& strings = structures.emplace_back();
        for (int field = 0; field < fields; ++field) {
            QString text;
            argument >> text;
            strings.push_back(text.toStdString());
        }
        argument.endStructure();
    }
    argument.endArray();
    return structures;
}

}  // namespace keyturn::platform::input_sources::dbus
