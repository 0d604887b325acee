#pragma once

#include <string>
#include <vector>

#include "platform/api/input_sources.h"
#include "platform/linux/input_sources/input_source_provider.h"

namespace keyturn::platform::input_sources {

// Every kind of input-source service a Linux session can have, in the order the chain tries
// them: input-method frameworks first, the desktop's own layout service next, the XKB groups
// of the X server last. This is the one list of providers: the chain, the command line's
// names and help, and the manual page's list all come from it. resourcesPath: the bundle's
// resources, where the GNOME Shell extension is shipped.
std::vector<ProviderCandidate> sessionCandidates(const std::string& resourcesPath);

// The providers' names and descriptions, in the chain's order, as the command line offers
// them.
std::vector<InputSourceChoice> inputSourceChoices();

}  // namespace keyturn::platform::input_sources
