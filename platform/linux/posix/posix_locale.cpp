#include "platform/linux/posix/posix_locale.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace keyturn::platform::posix {

namespace {

std::string_view environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// ll_CC.codeset@modifier as a language tag ll-CC; empty for C, POSIX and empty entries.
std::string languageTag(std::string_view entry) {
    entry = entry.substr(0, entry.find_first_of(".@"));
    if (entry == "C" || entry == "POSIX") {
        return {};
    }
    std::string tag(entry);
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}

void appendTag(std::vector<std::string>& tags, std::string_view entry) {
    std::string tag = languageTag(entry);
    if (!tag.empty()) {
        tags.push_back(std::move(tag));
    }
}

}  // namespace

std::vector<std::string> PosixLocale::preferredLanguages() {
    std::vector<std::string> tags;
    std::string_view list = environmentValue("LANGUAGE");
    while (!list.empty()) {
        std::size_t colon = list.find(':');
        appendTag(tags, list.substr(0, colon));
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    if (!tags.empty()) {
        return tags;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string_view value = environmentValue(name);
        if (!value.empty()) {
            appendTag(tags, value);
            break;
        }
    }
    return tags;
}

}  // namespace keyturn::platform::posix
