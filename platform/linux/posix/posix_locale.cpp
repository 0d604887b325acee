#include "platform/linux/posix/posix_locale.h"

#include <algorithm>
#include <string_view>

#include "platform/linux/posix/environment.h"

namespace keyturn::platform::posix {

namespace {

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

// The locale in effect for messages: the first set one of LC_ALL, LC_MESSAGES and LANG.
std::string messagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value = environmentValue(name);
        if (!value.empty()) {
            return value;
        }
    }
    return {};
}

// The preferred languages the environment names.
std::vector<std::string> languagesOfEnvironment() {
    const std::string locale = messagesLocale();
    // The C locale (also what no variable at all gives) means untranslated texts, and gettext
    // then ignores LANGUAGE too.
    if (languageTag(locale).empty()) {
        return {"en"};
    }
    std::vector<std::string> tags;
    const std::string languages = environmentValue("LANGUAGE");
    std::string_view list = languages;
    while (!list.empty()) {
        std::size_t colon = list.find(':');
        appendTag(tags, list.substr(0, colon));
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    if (tags.empty()) {
        appendTag(tags, locale);
    }
    return tags;
}

}  // namespace

PosixLocale::PosixLocale() : languages_(languagesOfEnvironment()) {}

const std::vector<std::string>& PosixLocale::preferredLanguages() {
    return languages_;
}

}  // namespace keyturn::platform::posix
