#pragma once

#include <QDBusConnection>
#include <QString>
#include <functional>
#include <memory>

#include "platform/linux/input_sources/input_source_provider.h"

namespace keyturn::platform::input_sources::dbus {

// Whether the name is owned on the bus right now; asked of the bus itself, within
// kLongestCallMilliseconds.
bool nameHasOwner(QDBusConnection connection, const QString& name);

// Calls changed() on the main thread each time the name gets an owner or loses it.
std::unique_ptr<PresenceWatch> watchName(QDBusConnection connection, const QString& name,
                                         std::function<void()> changed);

}  // namespace keyturn::platform::input_sources::dbus
