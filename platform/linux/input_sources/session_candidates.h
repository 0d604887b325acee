#pragma once

#include <vector>

#include "platform/linux/input_sources/input_source_provider.h"

namespace keyturn::platform::input_sources {

// Every kind of input-source service a Linux session can have, in the order the chain tries
// them: input-method frameworks first, the desktop's own layout service next, the XKB groups
// of the X server last.
std::vector<ProviderCandidate> sessionCandidates();

}  // namespace keyturn::platform::input_sources
