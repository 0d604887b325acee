#include "platform/linux/input_sources/provider_chain.h"

#include "platform/api/notices.h"
#include "platform/linux/input_sources/common/source_text.h"
#include "platform/linux/posix/environment.h"

namespace keyturn::platform::input_sources {

namespace {

constexpr const char* kForcingVariable = "KEYTURN_INPUT_SOURCES";

// A source's name without its "<provider>:" prefix.
std::string shortName(const InputSource& source) {
    const std::string identifier = source.identifier.value_or("");
    const auto colon = identifier.find(':');
    return colon == std::string::npos ? identifier : identifier.substr(colon + 1);
}

void postChoice(const ProviderCandidate& candidate, InputSourceProvider& provider) {
    std::vector<std::string> names;
    for (const InputSource& source :
         provider.enabledKeyboardInputSources().value_or(std::vector<InputSource>{})) {
        names.push_back(shortName(source));
    }
    postNotice({"log.inputSourcesChosen", {candidate.description, joined(names)}});
}

}  // namespace

ProviderChain::ProviderChain(std::vector<ProviderCandidate> candidates,
                             std::optional<std::string> forced)
    : candidates_(std::move(candidates)), forced_(std::move(forced)) {
    if (forced_ && candidateToUse() == nullptr) {
        std::vector<std::string> known;
        for (const ProviderCandidate& candidate : candidates_) {
            known.push_back(candidate.name);
        }
        postNotice({"log.inputSourcesUnknownChoice", {*forced_, joined(known)}});
        forced_.reset();
    }
    // Watched before the first choice, so a service that leaves or comes while it is made is
    // told, not missed.
    for (const ProviderCandidate& candidate : candidates_) {
        if (candidate.watch) {
            watches_.push_back(
                candidate.watch([this, name = candidate.name] { serviceChanged(name); }));
        }
    }
    choose();
}

ProviderChain::~ProviderChain() {
    // The watches go first: none may call back while the provider is released.
    watches_.clear();
}

const ProviderCandidate* ProviderChain::candidateToUse() const {
    for (const ProviderCandidate& candidate : candidates_) {
        if (forced_ ? candidate.name == *forced_ : candidate.present()) {
            return &candidate;
        }
    }
    return nullptr;
}

// The service serving now may have been restarted under the same name: its provider is made
// anew. A change elsewhere matters only when it changes the choice.
void ProviderChain::serviceChanged(const std::string& name) {
    const ProviderCandidate* candidate = candidateToUse();
    const std::string chosen = candidate != nullptr ? candidate->name : "";
    if (chosen != chosenName_ || name == chosenName_) {
        choose();
    }
}

void ProviderChain::choose() {
    provider_.reset();
    chosenName_.clear();
    const ProviderCandidate* candidate = candidateToUse();
    if (candidate == nullptr) {
        return;
    }
    provider_ = candidate->make();
    if (!provider_) {
        return;
    }
    chosenName_ = candidate->name;
    postChoice(*candidate, *provider_);
    if (combination_) {
        provider_->combinationChosen(combination_->first, combination_->second);
    }
}

std::optional<std::vector<InputSource>> ProviderChain::enabledKeyboardInputSources() {
    return provider_ ? provider_->enabledKeyboardInputSources() : std::nullopt;
}

std::optional<InputSource> ProviderChain::currentKeyboardInputSource() {
    return provider_ ? provider_->currentKeyboardInputSource() : std::nullopt;
}

int ProviderChain::selectInputSource(const InputSource& source) {
    return provider_ ? provider_->selectInputSource(source) : kSelectionFailed;
}

void ProviderChain::combinationChosen(const std::string& shiftRawValue,
                                      const std::string& key2RawValue) {
    combination_.emplace(shiftRawValue, key2RawValue);
    if (provider_) {
        provider_->combinationChosen(shiftRawValue, key2RawValue);
    }
}

std::optional<std::string> forcedProviderFromEnvironment() {
    std::string value = posix::environmentValue(kForcingVariable);
    return value.empty() ? std::nullopt : std::optional(std::move(value));
}

}  // namespace keyturn::platform::input_sources
