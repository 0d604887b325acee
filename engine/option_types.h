#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keyturn {

// Which Shift key is the first key of the combination.
class ShiftOption {
public:
    enum Case : std::uint8_t { any, left, right };

    constexpr ShiftOption(Case value) : value_(value) {}
    constexpr operator Case() const { return value_; }

    // The case whose raw value equals the text exactly, or none.
    static std::optional<ShiftOption> init(std::string_view rawValue);
    static constexpr std::array<ShiftOption, 3> allCases() { return {any, left, right}; }

    std::string rawValue() const;
    std::string displayKey() const;
    // The display key's text in the interface language.
    std::string displayName() const;
    // The display key's English text.
    std::string logName() const;

private:
    Case value_;
};

// Which modifier is the second key of the combination.
class Key2Option {
public:
    enum Case : std::uint8_t {
        controlAny,
        controlLeft,
        controlRight,
        commandAny,
        commandLeft,
        commandRight,
        optionAny,
        optionLeft,
        optionRight,
    };

    constexpr Key2Option(Case value) : value_(value) {}
    constexpr operator Case() const { return value_; }

    static std::optional<Key2Option> init(std::string_view rawValue);
    static constexpr std::array<Key2Option, 9> allCases() {
        return {controlAny,   controlLeft, controlRight, commandAny, commandLeft,
                commandRight, optionAny,   optionLeft,   optionRight};
    }

    std::string rawValue() const;
    std::string displayKey() const;
    std::string displayName() const;
    std::string logName() const;

private:
    Case value_;
};

// The current combination in the interface language: "<shift> + <second key>".
std::string shortcutDescription();

}  // namespace keyturn
