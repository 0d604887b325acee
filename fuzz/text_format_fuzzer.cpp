// The formatter on any format and arguments (the input split at NUL bytes: the format, then
// each argument): it only ever copies the format's text and whole arguments.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/text_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            parts.emplace_back();
        } else {
            parts.back() += static_cast<char>(data[i]);
        }
    }
    const std::string format = parts.front();
    const std::vector<std::string> arguments(parts.begin() + 1, parts.end());
    std::size_t longest = 0;
    for (const std::string& argument : arguments) {
        longest = std::max(longest, argument.size());
    }
    // Each character of the format gives at most itself or one argument.
    const std::string text = keyturn::formatText(format, arguments);
    if (text.size() > format.size() * (longest + 1)) {
        std::abort();
    }
    return 0;
}
