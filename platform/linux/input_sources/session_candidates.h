#pragma once

#include <string>
#include <vector>

#include "platform/linux/input_sources/input_source_provider.h"

namespace keyturn::platform::input_sources {

// Every kind of input-source service a Linux session can have, in the order the chain tries
// them: input-method frameworks first, the desktop's own layout service next, the XKB groups
// of the X server last. resourcesPath: the bundle's resources, where the GNOME Shell extension
// is shipped.
std::vector<ProviderCandidate> sessionCandidates(const std::string& resourcesPath);

}  // namespace keyturn::platform::input_sources
