#include "support/app_language.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <iterator>
#include <utility>

#include "platform/api/backend.h"
#include "support/strings_table.h"
#include "support/text_format.h"

namespace keyturn {

AppLanguage currentLanguage = AppLanguage::system;

namespace {

struct LanguageNames {
    AppLanguage::Case language;
    const char* rawValue;
    const char* titleKey;
};

constexpr LanguageNames kLanguageNames[] = {
    {AppLanguage::system, "system", "language.system"},
    {AppLanguage::zhHans, "zh-Hans", "language.zhHans"},
    {AppLanguage::en, "en", "language.en"},
    {AppLanguage::ja, "ja", "language.ja"},
    {AppLanguage::ko, "ko", "language.ko"},
    {AppLanguage::de, "de", "language.de"},
    {AppLanguage::fr, "fr", "language.fr"},
};

static_assert(
    [] {
        for (std::size_t i = 0; i < std::size(kLanguageNames); ++i) {
            if (kLanguageNames[i].language != i) {
                return false;
            }
        }
        return true;
    }(),
    "kLanguageNames is indexed by case");

const LanguageNames& namesOf(AppLanguage language) {
    return kLanguageNames[static_cast<AppLanguage::Case>(language)];
}

// The code for the system's first preferred language, by plain prefix of its lower-cased tag;
// unsupported or missing languages get the Simplified Chinese table.
constexpr std::pair<const char*, const char*> kSystemPrefixes[] = {
    {"zh", "zh-Hans"}, {"ja", "ja"}, {"ko", "ko"}, {"de", "de"}, {"fr", "fr"}, {"en", "en"},
};
constexpr const char* kSystemDefaultCode = "zh-Hans";

std::string systemLocalizationCode() {
    const std::vector<std::string>& preferred = platform::backend().locale->preferredLanguages();
    std::string tag = preferred.empty() ? std::string() : preferred.front();
    std::transform(tag.begin(), tag.end(), tag.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [prefix, code] : kSystemPrefixes) {
        if (tag.starts_with(prefix)) {
            return code;
        }
    }
    return kSystemDefaultCode;
}

}  // namespace

std::optional<AppLanguage> AppLanguage::init(std::string_view rawValue) {
    for (const LanguageNames& names : kLanguageNames) {
        if (rawValue == names.rawValue) {
            return names.language;
        }
    }
    return std::nullopt;
}

std::string AppLanguage::rawValue() const {
    return namesOf(*this).rawValue;
}

std::string AppLanguage::titleKey() const {
    return namesOf(*this).titleKey;
}

std::string localizationCode(AppLanguage language) {
    if (language == AppLanguage::system) {
        return systemLocalizationCode();
    }
    return language.rawValue();
}

std::string tr(const std::string& key, const std::vector<std::string>& arguments) {
    std::string code = localizationCode(currentLanguage);
    std::optional<std::string> text = localizedStringValue(key, code);
    if (!text) {
        text = localizedStringValue(key, "en");
    }
    return applyArguments(text.value_or(key), arguments);
}

}  // namespace keyturn
