#pragma once

#include <functional>

#include "platform/api/input_sources.h"

namespace keyturn {

// Hears of each input source a switch of ours selected and the service read back: set by the
// application controller, and passing it on to the controller while there is one.
extern std::function<void(const platform::InputSource&)> inputSourceSelectedHandler;

// Tells the handler, when there is one, that the source is now selected.
void announceSelectedInputSource(const platform::InputSource& source);

}  // namespace keyturn
