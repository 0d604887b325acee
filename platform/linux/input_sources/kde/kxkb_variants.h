#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace keyturn::platform::input_sources::kde {

// The variant of each layout as Plasma's keyboard settings (kxkbrc) record them, when the
// layouts they record are exactly the given short names in the same order; otherwise an
// empty list, as the settings then describe some other keymap. The layout service itself
// names no variants.
std::vector<std::string> variantsFromSettings(std::string_view kxkbrc,
                                              const std::vector<std::string>& shortNames);

}  // namespace keyturn::platform::input_sources::kde
