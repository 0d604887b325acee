#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

#include "platform/linux/input_sources/input_source_provider.h"

namespace keyturn::platform::input_sources {

// One method of one object of a service on the session bus.
struct BusMethod {
    QString service;
    QString path;
    QString interface;
    QString name;
};

// Calls the method and waits for the reply no longer than `waitMilliseconds` (by default the
// longest call a provider may make while switching). The reply's arguments, or none when the
// service is absent, did not answer in time or answered with an error; `error` then holds the
// bus's message.
std::optional<QList<QVariant>> callOnSessionBus(const BusMethod& method,
                                                const QList<QVariant>& arguments = {},
                                                QString* error = nullptr,
                                                int waitMilliseconds = kLongestCallMilliseconds);

// Whether the name has an owner on the session bus right now.
bool sessionBusHasOwner(const QString& service);

}  // namespace keyturn::platform::input_sources
