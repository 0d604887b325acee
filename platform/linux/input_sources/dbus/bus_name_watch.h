#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "platform/linux/input_sources/input_source_provider.h"

class QDBusServiceWatcher;

namespace keyturn::platform::input_sources {

// Calls a function on the main thread each time a name on the session bus gets a new owner
// or loses its owner, while the watch lives.
class BusNameWatch : public PresenceWatch {
public:
    BusNameWatch(const QString& service, std::function<void()> changed);
    ~BusNameWatch() override;

private:
    std::unique_ptr<QDBusServiceWatcher> watcher_;
};

}  // namespace keyturn::platform::input_sources
