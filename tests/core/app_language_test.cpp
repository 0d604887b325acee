#include "support/app_language.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "strings_fixture.h"

namespace keyturn::testing {
namespace {

TEST(AppLanguage, InitAcceptsExactlyTheRawValues) {
    for (AppLanguage language : AppLanguage::allCases()) {
        EXPECT_EQ(AppLanguage::init(language.rawValue()), language) << language.rawValue();
    }
    EXPECT_EQ(AppLanguage::init("zh-Hans"), AppLanguage::zhHans);
    EXPECT_EQ(AppLanguage(AppLanguage::zhHans).titleKey(), "language.zhHans");
    for (const char* text : {"zhHans", "zh-hans", "ZH-HANS", "", "en-US", "EN", "English", " en",
                             "system ", "language.en"}) {
        EXPECT_EQ(AppLanguage::init(text), std::nullopt) << text;
    }
}

struct CodeCase {
    AppLanguage language;
    std::vector<std::string> preferred;
    std::string expected;
};

TEST(LocalizationCode, SystemTakesTheFirstPreferredLanguageByPrefix) {
    using L = AppLanguage;
    const CodeCase cases[] = {
        {L::system, {"de-CH", "en-US"}, "de"},
        {L::system, {"en-GB"}, "en"},
        {L::system, {"zh-Hant-TW"}, "zh-Hans"},
        {L::system, {"pt-BR", "en-US"}, "zh-Hans"},
        {L::system, {}, "zh-Hans"},
        {L::system, {"JA-jp"}, "ja"},
        {L::system, {"ko-KR"}, "ko"},
        {L::system, {"fr"}, "fr"},
        {L::system, {"english"}, "en"},
        {L::system, {""}, "zh-Hans"},
        {L::en, {"de-CH"}, "en"},
        {L::zhHans, {"en-US"}, "zh-Hans"},
        {L::fr, {}, "fr"},
    };
    platform::fake::FakePlatform platform;
    for (const CodeCase& c : cases) {
        platform.locale.languages = c.preferred;
        EXPECT_EQ(localizationCode(c.language), c.expected)
            << c.language.rawValue() << " " << (c.preferred.empty() ? "" : c.preferred[0]);
    }
}

struct TrCase {
    const char* name;
    AppLanguage language;
    std::string key;
    std::vector<std::string> arguments;
    std::string expected;
};

TEST(Tr, FallsBackFromTheLanguageToEnglishToTheKey) {
    const TrCase cases[] = {
        {"own language", AppLanguage::fr, "menu.about", {}, "\xC3\x80 propos"},
        {"English when the language lacks the key", AppLanguage::fr, "menu.quit", {}, "Quit"},
        {"English when there is no table", AppLanguage::ko, "menu.quit", {}, "Quit"},
        {"key when no table has it", AppLanguage::fr, "menu.missing", {}, "menu.missing"},
        {"key alone when missing with arguments",
         AppLanguage::de,
         "menu.missing",
         {"x"},
         "menu.missing"},
        {"doubled percent without arguments", AppLanguage::en, "common.percent", {}, "50%%"},
        {"English format with the caller's text",
         AppLanguage::de,
         "status.tooltip",
         {"Umschalt + Strg"},
         "Switch: Umschalt + Strg"},
        {"system language", AppLanguage::system, "menu.about", {}, "\xC3\x80 propos"},
    };
    for (const TrCase& c : cases) {
        StringsInstallation installation;
        installation.platform.locale.languages = {"fr-CA"};
        installation.put(TablePlace::mainResources, "en",
                         entry("menu.about", "About") + entry("menu.quit", "Quit") +
                             entry("common.percent", "50%%") +
                             entry("status.tooltip", "Switch: %@"));
        installation.put(TablePlace::mainResources, "fr", entry("menu.about", "\xC3\x80 propos"));
        installation.put(TablePlace::mainResources, "de",
                         entry("menu.about",
                               "\xC3\x9C"
                               "ber"));
        AppLanguage saved = currentLanguage;
        currentLanguage = c.language;
        EXPECT_EQ(tr(c.key, c.arguments), c.expected) << c.name;
        currentLanguage = saved;
    }
}

TEST(Tr, SystemLanguageFollowsThePreferredLanguagesAtEveryCall) {
    StringsInstallation installation;
    installation.put(TablePlace::mainResources, "ja",
                     entry("menu.quit", "\xE7\xB5\x82\xE4\xBA\x86"));
    installation.put(TablePlace::mainResources, "de", entry("menu.quit", "Beenden"));
    AppLanguage saved = currentLanguage;
    currentLanguage = AppLanguage::system;
    installation.platform.locale.languages = {"ja-JP"};
    EXPECT_EQ(tr("menu.quit"), "\xE7\xB5\x82\xE4\xBA\x86");
    installation.platform.locale.languages = {"de-AT"};
    EXPECT_EQ(tr("menu.quit"), "Beenden");
    currentLanguage = saved;
}

}  // namespace
}  // namespace keyturn::testing
