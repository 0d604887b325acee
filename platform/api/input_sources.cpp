#include "platform/api/input_sources.h"

namespace keyturn::platform {

SwitchOutcome switchThrough(InputSourceService& service, const InputSourceChooser& choose) {
    const std::optional<std::vector<InputSource>> enabled = service.enabledKeyboardInputSources();
    if (!enabled) {
        return {SwitchOutcome::Kind::unavailable, std::nullopt, 0};
    }
    std::optional<InputSource> chosen = choose(*enabled, service.currentKeyboardInputSource());
    if (!chosen) {
        return {SwitchOutcome::Kind::nothingToChoose, std::nullopt, 0};
    }
    const int status = service.selectInputSource(*chosen);
    return {status == 0 ? SwitchOutcome::Kind::selected : SwitchOutcome::Kind::failed,
            std::move(chosen), status};
}

}  // namespace keyturn::platform
