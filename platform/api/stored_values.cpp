#include "platform/api/stored_values.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace keyturn::platform {

namespace {

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

std::optional<double> numberInText(std::string_view text) {
    double number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

std::string shortestDecimalText(double number) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, end);
}

}  // namespace

std::optional<std::string> storedText(const DefaultsValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*number);
    }
    if (const auto* number = std::get_if<double>(&value)) {
        return shortestDecimalText(*number);
    }
    return std::nullopt;
}

std::optional<double> storedNumber(const DefaultsValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return numberInText(*text);
    }
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return static_cast<double>(*number);
    }
    if (const auto* number = std::get_if<double>(&value)) {
        return *number;
    }
    return std::nullopt;
}

bool storedBool(const DefaultsValue& value) {
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag;
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        const std::string lower = lowerCase(*text);
        if (lower == "yes" || lower == "true") {
            return true;
        }
    }
    const std::optional<double> number = storedNumber(value);
    return number && *number != 0;
}

}  // namespace keyturn::platform
