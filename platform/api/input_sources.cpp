#include "platform/api/input_sources.h"

namespace keyturn::platform {

std::variant<InputSource, SwitchOutcome> sourceToSelect(
    const std::optional<std::vector<InputSource>>& enabled,
    const std::optional<InputSource>& current, const InputSourceChooser& choose) {
    if (!enabled) {
        return SwitchOutcome{SwitchOutcome::Kind::unavailable, std::nullopt, 0};
    }
    std::optional<InputSource> chosen = choose(*enabled, current);
    if (!chosen) {
        return SwitchOutcome{SwitchOutcome::Kind::nothingToChoose, std::nullopt, 0};
    }
    return std::move(*chosen);
}

SwitchOutcome selectionOutcome(InputSource source, int status) {
    return {status == 0 ? SwitchOutcome::Kind::selected : SwitchOutcome::Kind::failed,
            std::move(source), status};
}

SwitchOutcome switchThrough(InputSourceService& service, const InputSourceChooser& choose) {
    const std::optional<std::vector<InputSource>> enabled = service.enabledKeyboardInputSources();
    std::variant<InputSource, SwitchOutcome> chosen = sourceToSelect(
        enabled, enabled ? service.currentKeyboardInputSource() : std::nullopt, choose);
    if (auto* outcome = std::get_if<SwitchOutcome>(&chosen)) {
        return std::move(*outcome);
    }
    InputSource& source = std::get<InputSource>(chosen);
    const int status = service.selectInputSource(source);
    return selectionOutcome(std::move(source), status);
}

}  // namespace keyturn::platform
