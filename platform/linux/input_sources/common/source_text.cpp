#include "platform/linux/input_sources/common/source_text.h"

#include <algorithm>
#include <cctype>

#include "platform/linux/posix/environment.h"

namespace keyturn::platform::input_sources {

namespace {

bool sameLetters(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : ", ") + part;
    }
    return text;
}

InputSource sourceNamed(std::string_view prefix, const std::string& name, std::uint64_t handle,
                        bool layout) {
    return {handle, std::string(prefix) + name, kTISCategoryKeyboardInputSource,
            layout ? kTISTypeKeyboardLayout : kTISTypeKeyboardInputMode, std::nullopt};
}

std::string nameAfter(std::string_view prefix, const InputSource& source) {
    const std::string identifier = source.identifier.value_or("");
    return identifier.starts_with(prefix) ? identifier.substr(prefix.size()) : "";
}

bool sessionIsGnome() {
    const std::string value = posix::environmentValue("XDG_CURRENT_DESKTOP");
    std::string_view desktops = value;
    while (!desktops.empty()) {
        const auto colon = desktops.find(':');
        if (sameLetters(desktops.substr(0, colon), "GNOME")) {
            return true;
        }
        desktops.remove_prefix(colon == std::string_view::npos ? desktops.size() : colon + 1);
    }
    return false;
}

}  // namespace keyturn::platform::input_sources
