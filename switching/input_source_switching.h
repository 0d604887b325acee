#pragma once

#include <functional>
#include <string>

#include "platform/api/input_sources.h"

namespace keyturn {

// Asks for a switch; returns at once. The debounced work runs later on the main queue. The
// reason is only logged, so it is made only when its line is, after the selection.
void requestInputSourceSwitch(std::function<std::string()> reason, const std::string& source);
// Selects the input source after the current one; true when one was selected.
bool selectNextInputSource();
// Whether the source is a keyboard layout or input mode that may be selected.
bool isTextInputSource(const platform::InputSource& source);
// Tells the input-source service the combination now chosen.
void tellInputSourcesTheCombination();

}  // namespace keyturn
