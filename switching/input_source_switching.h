#pragma once

#include <functional>
#include <string>

#include "platform/api/input_sources.h"

namespace keyturn {

// Asks for a switch; returns at once. The debounced work runs later on the main queue. The
// reason is only logged, so it is made only when its line is, after the selection.
void requestInputSourceSwitch(std::function<std::string()> reason, const std::string& source);
// Asks the input-source service to select the source after the current one; the outcome is
// logged when it comes, which may be after this returns. False when it came already and
// nothing was selected; true when a source was selected or the outcome is still to come.
bool selectNextInputSource();
// Whether the source is a keyboard layout or input mode that may be selected.
bool isTextInputSource(const platform::InputSource& source);
// Tells the input-source service the combination now chosen.
void tellInputSourcesTheCombination();

}  // namespace keyturn
