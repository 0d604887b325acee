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
class PosixLocale : public Locale {
public:
    std::vector<std::string> preferredLanguages() override;
};

}  // namespace keyturn::platform::posix
