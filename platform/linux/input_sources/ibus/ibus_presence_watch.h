#pragma once

#include <functional>
#include <memory>

#include "platform/linux/input_sources/ibus/ibus_address.h"
#include "platform/linux/input_sources/input_source_provider.h"

namespace keyturn::platform::input_sources::ibus {

// Calls changed() on the main thread when an IBus daemon may have started or ended: its
// address file (or the nearest folder above it that exists) changed, or the process the file
// names ended. Changes that come together are told once.
std::unique_ptr<PresenceWatch> watchDaemon(AddressEnvironment environment,
                                           std::function<void()> changed);

}  // namespace keyturn::platform::input_sources::ibus
