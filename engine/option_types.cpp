#include "engine/option_types.h"

#include "engine/engine_state.h"
#include "support/app_language.h"
#include "support/log.h"

namespace keyturn {

namespace {

struct OptionNames {
    const char* rawValue;
    const char* displayKey;
};

constexpr OptionNames kShiftNames[] = {
    {"AnyShift", "shift.any"},
    {"LeftShift", "shift.left"},
    {"RightShift", "shift.right"},
};

constexpr OptionNames kKey2Names[] = {
    {"ControlAny", "key2.control.any"},     {"ControlLeft", "key2.control.left"},
    {"ControlRight", "key2.control.right"}, {"CommandAny", "key2.command.any"},
    {"CommandLeft", "key2.command.left"},   {"CommandRight", "key2.command.right"},
    {"OptionAny", "key2.option.any"},       {"OptionLeft", "key2.option.left"},
    {"OptionRight", "key2.option.right"},
};

template <typename Option>
std::optional<Option> caseWithRawValue(std::string_view rawValue) {
    for (Option option : Option::allCases()) {
        if (option.rawValue() == rawValue) {
            return option;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<ShiftOption> ShiftOption::init(std::string_view rawValue) {
    return caseWithRawValue<ShiftOption>(rawValue);
}

std::string ShiftOption::rawValue() const {
    return kShiftNames[value_].rawValue;
}
std::string ShiftOption::displayKey() const {
    return kShiftNames[value_].displayKey;
}
std::string ShiftOption::displayName() const {
    return tr(displayKey());
}
std::string ShiftOption::logName() const {
    return logTr(displayKey());
}

std::optional<Key2Option> Key2Option::init(std::string_view rawValue) {
    return caseWithRawValue<Key2Option>(rawValue);
}

std::string Key2Option::rawValue() const {
    return kKey2Names[value_].rawValue;
}
std::string Key2Option::displayKey() const {
    return kKey2Names[value_].displayKey;
}
std::string Key2Option::displayName() const {
    return tr(displayKey());
}
std::string Key2Option::logName() const {
    return logTr(displayKey());
}

std::string shortcutDescription() {
    return selectedShiftOption.displayName() + " + " + selectedKey2Option.displayName();
}

}  // namespace keyturn
