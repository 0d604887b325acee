/*
 * Pairs keyboard layouts with the variants written in a kxkbrc text. The [Layout] group is
 * gathered into a map, then its comma lists are split; variants count only when LayoutList equals
 * the caller's short names, since the pairing is by position alone.
 */
#include "platform/linux/input_sources/kde/kxkb_variants.h"

#include <map>
#include <sstream>

namespace keyturn::platform::input_sources::kde {

namespace {

std::vector<std::string> splitAtCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, ',');) {
        parts.push_back(part);
    }
    // getline yields no empty part after a final comma, so it is added here: "intl,," gives
    // "intl", "" and "", keeping one place per layout.
    if (!text.empty() && text.back() == ',') {
        parts.emplace_back();
    }
    return parts;
}

// The entries of the [Layout] group; keys with a locale or other suffix are not ours.
std::map<std::string, std::string> layoutGroup(std::string_view kxkbrc) {
    std::map<std::string, std::string> entries;
    std::istringstream lines{std::string(kxkbrc)};
    bool inGroup = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.starts_with('[')) {
            inGroup = line == "[Layout]";
        } else if (const auto equals = line.find('='); inGroup && equals != std::string::npos) {
            entries[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return entries;
}

}  // namespace

std::vector<std::string> variantsFromSettings(std::string_view kxkbrc,
                                              const std::vector<std::string>& shortNames) {
    auto entries = layoutGroup(kxkbrc);
    if (splitAtCommas(entries["LayoutList"]) != shortNames) {
        return {};
    }
    std::vector<std::string> variants = splitAtCommas(entries["VariantList"]);
    // A missing or short VariantList is filled up with empty variants and a longer one cut, so the
    // result has one entry per layout.
    variants.resize(shortNames.size());
    return variants;
}

}  // namespace keyturn::platform::input_sources::kde
