/*
 * Checks which languages are derived from the locale variables of the process. Each case sets or
 * clears all four variables, builds a fresh PosixLocale and compares its list. The helper object
 * restores the original environment at the end, so that later tests in the same process are not
 * affected.
 */
#include "platform/linux/posix/posix_locale.h"

#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace keyturn::platform::posix {
namespace {

// This order is shared by the saved values, by set and by each row of cases, so a change here has
// to be made in all of them.
constexpr std::array<const char*, 4> kVariables = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// Sets the four variables for a case and puts the process's own values back afterwards.
class LocaleEnvironment {
public:
    LocaleEnvironment() {
        for (std::size_t i = 0; i < kVariables.size(); ++i) {
            if (const char* value = std::getenv(kVariables[i])) {
                // Copied into a string, because the pointer from getenv may not survive a later
                // setenv.
                saved_[i] = value;
            }
        }
    }
    ~LocaleEnvironment() { set(saved_); }
    void set(const std::array<std::optional<std::string>, 4>& values) {
        for (std::size_t i = 0; i < kVariables.size(); ++i) {
            // No value removes the variable, while an empty string sets it to empty; the cases
            // need both.
            if (values[i]) {
                ::setenv(kVariables[i], values[i]->c_str(), 1);
            } else {
                ::unsetenv(kVariables[i]);
            }
        }
    }

private:
    std::array<std::optional<std::string>, 4> saved_;
};

struct LocaleCase {
    // LANGUAGE, LC_ALL, LC_MESSAGES, LANG.
    std::array<std::optional<std::string>, 4> environment;
    std::vector<std::string> expected;
};

TEST(PosixLocale, ReadsTheVariablesAsGettextDoes) {
    const std::nullopt_t unset = std::nullopt;
    // LC_ALL comes before LC_MESSAGES and that before LANG, and an empty value counts as unset. In
    // C:sr_RS@latin::POSIX the entries C, POSIX and the empty one drop out and the modifier is cut
    // off, which leaves sr-RS.
    const LocaleCase cases[] = {
        {{"de_CH:fr:en_US.UTF-8", "ja_JP.UTF-8", unset, unset}, {"de-CH", "fr", "en-US"}},
        {{"C:sr_RS@latin::POSIX", unset, unset, "en_US"}, {"sr-RS"}},
        {{"", "de_CH.UTF-8", "fr_FR", "en_US"}, {"de-CH"}},
        {{unset, "", "fr_FR.UTF-8@euro", "en_US"}, {"fr-FR"}},
        {{unset, unset, unset, "zh_TW.Big5"}, {"zh-TW"}},
        {{"C", unset, unset, "ko_KR.UTF-8"}, {"ko-KR"}},
        // The C locale is English, and LANGUAGE counts for nothing under it.
        {{unset, unset, unset, "C.UTF-8"}, {"en"}},
        {{unset, "POSIX", unset, "de_DE"}, {"en"}},
        {{"de:fr", unset, unset, "C.UTF-8"}, {"en"}},
        {{"ja", "C", unset, "de_DE.UTF-8"}, {"en"}},
        {{"ko", unset, unset, unset}, {"en"}},
        {{unset, unset, unset, unset}, {"en"}},
    };
    LocaleEnvironment environment;
    for (const LocaleCase& c : cases) {
        // All four variables are written each time, so nothing is left over from the case before.
        environment.set(c.environment);
        EXPECT_EQ(PosixLocale().preferredLanguages(), c.expected)
            << c.environment[0].value_or("-") << " " << c.environment[1].value_or("-") << " "
            << c.environment[2].value_or("-") << " " << c.environment[3].value_or("-");
    }
}

}  // namespace
}  // namespace keyturn::platform::posix
