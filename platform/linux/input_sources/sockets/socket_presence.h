#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/linux/input_sources/input_source_provider.h"

namespace keyturn::platform::input_sources {

// Whether a socket is at the path and is this user's own: another user's socket, or a file of
// another kind, is never used. Never blocks.
bool socketOfUser(const std::string& path);

// Calls changed() on the calling thread (the main one) each time the socket at the path comes,
// goes, or is replaced by another, as socketOfUser tells. Watches the folder that holds it, or
// the nearest folder above while that one does not exist yet; nothing is polled. None for an
// empty path.
std::unique_ptr<PresenceWatch> watchSocket(std::string path, std::function<void()> changed);

}  // namespace keyturn::platform::input_sources
