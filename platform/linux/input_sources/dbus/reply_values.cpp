#include "platform/linux/input_sources/dbus/reply_values.h"

#include <QDBusArgument>
#include <QString>

namespace keyturn::platform::input_sources::dbus {

std::vector<std::string> firstStringsOfStructures(const QVariant& value, int fields) {
    std::vector<std::string> firsts;
    const auto argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        argument.beginStructure();
        for (int field = 0; field < fields; ++field) {
            QString text;
            argument >> text;
            if (field == 0) {
                firsts.push_back(text.toStdString());
            }
        }
        argument.endStructure();
    }
    argument.endArray();
    return firsts;
}

}  // namespace keyturn::platform::input_sources::dbus
