#pragma once

#include <string>
#include <vector>

#include "platform/api/locale.h"

namespace keyturn::platform::posix {

// The preferred languages from the environment, as gettext reads it: the entries of LANGUAGE
// (colon-separated) when it names any, else the first set one of LC_ALL, LC_MESSAGES and
// LANG. When that locale is C or POSIX (with or without a codeset), or none is set, the texts
// are untranslated: English, whatever LANGUAGE says. Each entry becomes a language tag:
// de_CH.UTF-8 and de_CH@euro give de-CH.
// The variables are read once, when the locale is made: no other process can change this
// one's environment, and every text lookup asks for the languages.
class PosixLocale : public Locale {
public:
    PosixLocale();
    const std::vector<std::string>& preferredLanguages() override;

private:
    std::vector<std::string> languages_;
};

}  // namespace keyturn::platform::posix
