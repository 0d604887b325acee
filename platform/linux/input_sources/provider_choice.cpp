/*
 * Picks one input-source service from the candidates, or from the fallback when none fits, and
 * posts the choice as a notice. The service is made before the notice, which lists the sources it
 * reports. The environment is read on each call.
 */
#include "platform/linux/input_sources/provider_choice.h"

#include <cstdlib>
#include <string>

#include "platform/api/notices.h"

namespace keyturn::platform::input_sources {

namespace {

constexpr const char* kForcingVariable = "KEYTURN_INPUT_SOURCES";

std::string forcedName() {
    const char* name = std::getenv(kForcingVariable);
    return name ? name : "";
}

// A forced name is matched without asking present(). One that no candidate has gives null, so the
// caller takes the fallback even when some candidate is present.
const ProviderCandidate* chosenCandidate(const std::vector<ProviderCandidate>& candidates,
                                         const std::string& forced) {
    for (const ProviderCandidate& candidate : candidates) {
        if (forced.empty() ? candidate.present() : candidate.name == forced) {
            return &candidate;
        }
    }
    return nullptr;
}

std::string identifiersOf(InputSourceService& service) {
    std::string text;
    for (const InputSource& source :
         service.enabledKeyboardInputSources().value_or(std::vector<InputSource>{})) {
        // A source without an identifier still shows, as "?": "kde:us, ?".
        text += (text.empty() ? "" : ", ") + source.identifier.value_or("?");
    }
    return text;
}

}  // namespace

std::unique_ptr<InputSourceService> chooseInputSources(
    const std::vector<ProviderCandidate>& candidates,
    const std::function<std::unique_ptr<InputSourceService>()>& fallback) {
    const ProviderCandidate* candidate = chosenCandidate(candidates, forcedName());
    if (!candidate) {
        auto groups = fallback();
        postNotice({"log.inputSourcesChosen", {"XKB groups", identifiersOf(*groups)}});
        return groups;
    }
    auto provider = candidate->make();
    postNotice({"log.inputSourcesChosen", {provider->description(), identifiersOf(*provider)}});
    return provider;
}

}  // namespace keyturn::platform::input_sources
