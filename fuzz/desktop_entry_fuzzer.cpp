// The autostart entry reader on any text, and the writer's quoting: any program path without a
// control character is written as an Exec value that reads back as exactly that one argument,
// and as a TryExec value that reads back as exactly that path.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/posix/desktop_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace keyturn::platform::posix;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& [key, value] : desktopEntryGroup(text)) {
        parseExecValue(value);
    }
    if (const std::optional<std::string> exec = execValueFor(text)) {
        if (parseExecValue(*exec) != std::vector<std::string>{text}) {
            std::abort();
        }
    }
    if (const std::optional<std::string> tryExec = tryExecValueFor(text)) {
        if (parseStringValue(*tryExec) != text) {
            std::abort();
        }
    }
    return 0;
}
