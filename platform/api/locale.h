#pragma once

#include <string>
#include <vector>

namespace keyturn::platform {

class Locale {
public:
    virtual ~Locale() = default;
    // The user's preferred languages as language tags (en-US, zh-Hans-CN, de-AT), most
    // preferred first; may be empty. Read afresh at every call.
    virtual std::vector<std::string> preferredLanguages() = 0;
};

}  // namespace keyturn::platform
