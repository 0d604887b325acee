#pragma once

#include <string>
#include <vector>

namespace keyturn::platform {

class Locale {
public:
    virtual ~Locale() = default;
    // The user's preferred languages as language tags (en-US, zh-Hans-CN, de-AT), most
    // preferred first; may be empty. Current at every call: where the preferences can change
    // while the program runs, they are read afresh. Valid until the next call; every text
    // lookup asks, so no copy is made.
    virtual const std::vector<std::string>& preferredLanguages() = 0;
};

}  // namespace keyturn::platform
