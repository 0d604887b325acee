#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keyturn {

// The interface language setting.
class AppLanguage {
public:
    enum Case : std::uint8_t { system, zhHans, en, ja, ko, de, fr };

    constexpr AppLanguage(Case value) : value_(value) {}
    constexpr operator Case() const { return value_; }

    // The case whose raw value equals the text exactly (letter case included), or none.
    static std::optional<AppLanguage> init(std::string_view rawValue);
    static constexpr std::array<AppLanguage, 7> allCases() {
        return {system, zhHans, en, ja, ko, de, fr};
    }

    std::string rawValue() const;
    // The key of the case's title in the language pop-up ("language.zhHans" ...).
    std::string titleKey() const;

private:
    Case value_;
};

// The running interface language; loaded at start-up, changed by the Preferences window.
extern AppLanguage currentLanguage;

// The strings-table language code of a setting; for `system`, chosen from the first of the
// user's preferred languages, read afresh at every call.
std::string localizationCode(AppLanguage language);

// The interface text of key in the current language (else English, else the key itself),
// with the arguments formatted in. Without arguments the text is returned as found.
std::string tr(const std::string& key, const std::vector<std::string>& arguments = {});

}  // namespace keyturn
