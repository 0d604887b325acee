#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/linux/input_sources/input_source_provider.h"

namespace keyturn::platform::input_sources {

// Chooses the session's input sources once: the candidate KEYTURN_INPUT_SOURCES names, else
// the first one present, else the fallback (the XKB groups, also named "xkb"). Says in one
// line which provider was chosen and its sources.
std::unique_ptr<InputSourceService> chooseInputSources(
    const std::vector<ProviderCandidate>& candidates,
    const std::function<std::unique_ptr<InputSourceService>()>& fallback);

}  // namespace keyturn::platform::input_sources
