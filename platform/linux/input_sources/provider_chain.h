#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/input_sources/input_source_provider.h"

namespace keyturn::platform::input_sources {

// The input-source service of the session: of the candidates, in their order, the first whose
// service is present serves every request, or the one the user forced by name. It chooses once
// when made and again whenever a watched service appears or leaves, and each choice is posted
// as the notice "log.inputSourcesChosen" with the provider's description and its sources.
// With no provider every list and current source is none and every selection fails.
class ProviderChain : public InputSourceService {
public:
    // forced: the name of the candidate to use whatever is present (KEYTURN_INPUT_SOURCES);
    // a name no candidate has is said in a notice and then ignored.
    ProviderChain(std::vector<ProviderCandidate> candidates, std::optional<std::string> forced);
    ~ProviderChain() override;

    std::optional<std::vector<InputSource>> enabledKeyboardInputSources() override;
    std::optional<InputSource> currentKeyboardInputSource() override;
    int selectInputSource(const InputSource& source) override;
    // Kept, so a provider chosen later hears of it too.
    void combinationChosen(const std::string& shiftRawValue,
                           const std::string& key2RawValue) override;

    // The name of the candidate serving now; empty when none does.
    const std::string& chosenName() const { return chosenName_; }

private:
    void choose();
    void serviceChanged(const std::string& name);
    const ProviderCandidate* candidateToUse() const;

    std::vector<ProviderCandidate> candidates_;
    std::optional<std::string> forced_;
    std::unique_ptr<InputSourceProvider> provider_;
    std::string chosenName_;
    std::optional<std::pair<std::string, std::string>> combination_;
    // Last, so no watch calls back into a chain that is partly gone.
    std::vector<std::unique_ptr<PresenceWatch>> watches_;
};

// The value of KEYTURN_INPUT_SOURCES, or none when it is unset or empty.
std::optional<std::string> forcedProviderFromEnvironment();

}  // namespace keyturn::platform::input_sources
