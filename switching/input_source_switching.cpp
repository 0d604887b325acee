#include "switching/input_source_switching.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/engine_state.h"
#include "engine/option_types.h"
#include "platform/api/backend.h"
#include "support/input_source_announcement.h"
#include "support/log.h"
#include "support/text_format.h"

namespace keyturn {

namespace {

// Requests closer than this to the last accepted one are the same wish reported twice.
constexpr auto kDebounceInterval = std::chrono::milliseconds(200);
constexpr const char* kCharacterPaletteIdentifier = "com.apple.CharacterPaletteIM";
constexpr const char* kUnknownIdentifier = "unknown";

void runSwitchRequest(const std::function<std::string()>& reason, const std::string& source) {
    const platform::TimePoint now = platform::backend().clock->now();
    if (now - lastSwitchRequestedAt < kDebounceInterval) {
        logDebug(logTr("log.ignoreDuplicateSwitch", {source, reason()}));
        return;
    }
    // Taken before selecting, so a failed selection starts a new interval as well.
    lastSwitchRequestedAt = now;
    // Written once the selection has been asked for, with the lines of the event before it.
    logLater([source, reason] {
        logDebug(logTr("log.requestSwitch", textArguments(source, reason())));
    });
    selectNextInputSource();
}

// The candidate after the current one; the first when the current one is not among them
// (or the service names no current source at all).
std::size_t nextCandidateIndex(const std::vector<const platform::InputSource*>& candidates,
                               const std::optional<platform::InputSource>& current) {
    if (current) {
        for (std::size_t index = 0; index < candidates.size(); ++index) {
            // Two missing identifiers match; a missing one never matches a present one.
            if (candidates[index]->identifier == current->identifier) {
                return (index + 1) % candidates.size();
            }
        }
    }
    return 0;
}

// A field of an input source as text to compare, without copying it; a missing one is empty.
std::string_view textOrEmpty(const std::optional<std::string>& field) {
    return field ? std::string_view(*field) : std::string_view();
}

// Of the enabled sources that are text input sources, the one after the current one.
std::optional<platform::InputSource> nextTextInputSource(
    const std::vector<platform::InputSource>& enabled,
    const std::optional<platform::InputSource>& current) {
    // Pointers, so that only the source chosen is copied.
    std::vector<const platform::InputSource*> candidates;
    candidates.reserve(enabled.size());
    for (const platform::InputSource& source : enabled) {
        if (isTextInputSource(source)) {
            candidates.push_back(&source);
        }
    }
    if (candidates.empty()) {
        return std::nullopt;
    }
    return *candidates[nextCandidateIndex(candidates, current)];
}

void logSwitchOutcome(const platform::SwitchOutcome& outcome) {
    switch (outcome.kind) {
        case platform::SwitchOutcome::Kind::unavailable:
            logDebug(logTr("log.inputSourcesUnavailable"));
            return;
        case platform::SwitchOutcome::Kind::nothingToChoose:
            logDebug(logTr("log.noTextInputSources"));
            return;
        case platform::SwitchOutcome::Kind::failed:
            logDebug(logTr("log.inputSourceSwitchFailed", {std::to_string(outcome.status)}));
            return;
        case platform::SwitchOutcome::Kind::selected: {
            const platform::InputSource& selected = *outcome.source;
            logDebug(logTr("log.inputSourceSwitched",
                           textArguments(selected.identifier.value_or(kUnknownIdentifier))));
            announceSelectedInputSource(selected);
            return;
        }
    }
}

}  // namespace

void requestInputSourceSwitch(std::function<std::string()> reason, const std::string& source) {
    platform::backend().mainQueue->async(
        [reason = std::move(reason), source] { runSwitchRequest(reason, source); });
    holdLinesPastQueuedBlocks();
}

bool selectNextInputSource() {
    // Where an outcome that comes before the service returns is noted; set only during the
    // call, so the outcome's block captures nothing and needs no room of its own.
    static std::optional<bool>* answeredDuringCall = nullptr;
    std::optional<bool> answered;
    answeredDuringCall = &answered;
    platform::backend().inputSources->switchInputSource(
        nextTextInputSource, [](const platform::SwitchOutcome& outcome) {
            logSwitchOutcome(outcome);
            if (answeredDuringCall != nullptr) {
                *answeredDuringCall = outcome.kind == platform::SwitchOutcome::Kind::selected;
            }
        });
    answeredDuringCall = nullptr;
    return answered.value_or(true);
}

bool isTextInputSource(const platform::InputSource& source) {
    if (textOrEmpty(source.identifier) == kCharacterPaletteIdentifier) {
        return false;
    }
    if (textOrEmpty(source.category) != platform::kTISCategoryKeyboardInputSource) {
        return false;
    }
    const std::string_view type = textOrEmpty(source.type);
    return type == platform::kTISTypeKeyboardLayout || type == platform::kTISTypeKeyboardInputMode;
}

void tellInputSourcesTheCombination() {
    platform::backend().inputSources->combinationChosen(selectedShiftOption.rawValue(),
                                                        selectedKey2Option.rawValue());
}

}  // namespace keyturn
