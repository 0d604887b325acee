// The strings-table reader on any bytes: a table or none, never a crash; a table it reads holds
// no NUL, which no caller could pass on as a C string.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/strings_file_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto table =
        keyturn::parseStringsFile(std::string(reinterpret_cast<const char*>(data), size));
    if (table) {
        for (const auto& [key, value] : *table) {
            if (key.find('\0') != std::string::npos || value.find('\0') != std::string::npos) {
                std::abort();
            }
        }
    }
    return 0;
}
