#include "platform/linux/input_sources/fcitx5/fcitx5_hot_keys.h"

#include <optional>

namespace keyturn::platform::input_sources::fcitx5 {

namespace {

enum class Family { shift, control, super, alt };

// One modifier key: its family and side.
struct ModifierKey {
    Family family;
    bool left;
};

struct NamedFamily {
    std::string_view name;
    Family family;
};

// The modifier names fcitx5 writes before a '+', and the families our raw values start with.
constexpr NamedFamily kHeldNames[] = {{"Shift", Family::shift},
                                      {"Control", Family::control},
                                      {"Ctrl", Family::control},
                                      {"Super", Family::super},
                                      {"Alt", Family::alt}};
constexpr NamedFamily kRawValuePrefixes[] = {{"Shift", Family::shift},
                                             {"Control", Family::control},
                                             {"Command", Family::super},
                                             {"Option", Family::alt}};

struct NamedKey {
    std::string_view keysym;
    ModifierKey key;
};

constexpr NamedKey kModifierKeysyms[] = {
    {"Shift_L", {Family::shift, true}},     {"Shift_R", {Family::shift, false}},
    {"Control_L", {Family::control, true}}, {"Control_R", {Family::control, false}},
    {"Super_L", {Family::super, true}},     {"Super_R", {Family::super, false}},
    {"Alt_L", {Family::alt, true}},         {"Alt_R", {Family::alt, false}},
};

// A hot key of exactly one held modifier and one modifier key pressed.
struct TwoKeyHotKey {
    Family held;
    ModifierKey pressed;
};

std::optional<TwoKeyHotKey> twoKeyHotKey(std::string_view text) {
    const auto plus = text.find('+');
    if (plus == std::string_view::npos || text.find('+', plus + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    std::optional<Family> held;
    for (const auto& [name, family] : kHeldNames) {
        if (text.substr(0, plus) == name) {
            held = family;
        }
    }
    for (const auto& [keysym, key] : kModifierKeysyms) {
        if (held && text.substr(plus + 1) == keysym) {
            return TwoKeyHotKey{*held, key};
        }
    }
    return std::nullopt;
}

// The sides a raw value allows: "Any"/"Left"/"Right" at the start (Shift) or the end.
bool allowsSide(std::string_view rawValue, bool left) {
    if (rawValue.find("Any") != std::string_view::npos) {
        return true;
    }
    return rawValue.find(left ? "Left" : "Right") != std::string_view::npos;
}

std::optional<Family> familyOfKey2(std::string_view rawValue) {
    for (const auto& [prefix, family] : kRawValuePrefixes) {
        if (rawValue.starts_with(prefix)) {
            return family;
        }
    }
    return std::nullopt;
}

bool firesOnCombination(const TwoKeyHotKey& hotKey, std::string_view shiftRawValue,
                        std::string_view key2RawValue) {
    const std::optional<Family> second = familyOfKey2(key2RawValue);
    if (!second) {
        return false;
    }
    // Either a Shift key is pressed while the second key's family is held, or the other way.
    if (hotKey.pressed.family == Family::shift) {
        return hotKey.held == *second && allowsSide(shiftRawValue, hotKey.pressed.left);
    }
    return hotKey.held == Family::shift && hotKey.pressed.family == *second &&
           allowsSide(key2RawValue, hotKey.pressed.left);
}

}  // namespace

std::vector<std::string> hotKeysFiringOnCombination(const std::vector<std::string>& hotKeys,
                                                    std::string_view shiftRawValue,
                                                    std::string_view key2RawValue) {
    std::vector<std::string> firing;
    for (const std::string& text : hotKeys) {
        const auto hotKey = twoKeyHotKey(text);
        if (hotKey && firesOnCombination(*hotKey, shiftRawValue, key2RawValue)) {
            firing.push_back(text);
        }
    }
    return firing;
}

}  // namespace keyturn::platform::input_sources::fcitx5
