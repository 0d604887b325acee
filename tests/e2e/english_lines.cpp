#include "english_lines.h"

#include <fstream>
#include <map>
#include <sstream>

#include "support/strings_file_parser.h"
#include "support/text_format.h"

namespace keyturn::testing {

std::string english(const std::string& key, const std::vector<std::string>& arguments) {
    static const auto table = [] {
        std::ifstream file(KEYTURN_SOURCE_DIR "/Resources/en.lproj/Localizable.strings");
        std::stringstream bytes;
        bytes << file.rdbuf();
        return parseStringsFile(bytes.str()).value_or(std::map<std::string, std::string>{});
    }();
    const auto found = table.find(key);
    return found == table.end() ? key : applyArguments(found->second, arguments);
}

std::string englishStartedLine() {
    return english("log.appStarted", {english("shift.any") + " + " + english("key2.control.any")});
}

}  // namespace keyturn::testing
