#include "engine/combination_detector.h"

#include <chrono>

#include "engine/engine_state.h"
#include "engine/modifier_tracker.h"
#include "engine/state_log.h"
#include "platform/api/backend.h"
#include "support/log.h"
#include "switching/input_source_switching.h"

namespace keyturn {

namespace {

// Identical flags-changed events closer together than this are one report seen twice.
constexpr auto kDuplicateWindow = std::chrono::milliseconds(20);

// Writes one of the detector's lines, all of which name the combination and the source.
void logCombination(const std::string& key, const std::string& source) {
    logDebug(logTr(key, {shortcutDescription(), source}));
}

void runPressMode(const std::string& source) {
    if (matchedShiftDown && selectedKey2Down && !extraModifierDown) {
        if (comboActive) {
            return;
        }
        comboActive = true;
        logCombination("log.comboDetectedOrderInsensitive", source);
        requestInputSourceSwitch(logTr("reason.orderInsensitive", {shortcutDescription()}), source);
        return;
    }
    if (comboActive) {
        logCombination("log.comboEndedOrderInsensitive", source);
    }
    comboActive = false;
}

void runReleaseMode(bool prevMatchedShiftDown, bool prevKey2Down, const std::string& source) {
    if (!matchedShiftDown) {
        // Shift let go before the second key: the combination is dropped without a word.
        comboActive = false;
        return;
    }
    if (extraModifierDown) {
        if (comboActive) {
            logCombination("log.comboCancelledExtraModifier", source);
        }
        comboActive = false;
        return;
    }
    if (selectedKey2Down && !comboActive) {
        comboActive = true;
        logCombination("log.comboEntered", source);
    }
    if (comboActive && prevKey2Down && !selectedKey2Down && prevMatchedShiftDown) {
        logCombination("log.key2TappedReleased", source);
        requestInputSourceSwitch(shortcutDescription(), source);
        comboActive = false;
    }
}

}  // namespace

bool shouldSkipDuplicateFlags(std::uint64_t flags, std::int64_t keyCode) {
    const platform::TimePoint now = platform::backend().clock->now();
    const bool duplicate = lastFlagsRawValue == flags && lastFlagsKeyCode == keyCode &&
                           now - lastFlagsAt < kDuplicateWindow;
    lastFlagsRawValue = flags;
    lastFlagsAt = now;
    lastFlagsKeyCode = keyCode;
    return duplicate;
}

void handleFlagsChanged(std::uint64_t flags, std::int64_t keyCode, const std::string& source) {
    if (shouldSkipDuplicateFlags(flags, keyCode)) {
        return;
    }
    const bool prevMatchedShiftDown = matchedShiftDown;
    const bool prevKey2Down = selectedKey2Down;
    updateModifierState(flags, keyCode);
    logStateIfChanged();
    if (!hotkeysEnabled) {
        if (comboActive) {
            logCombination("log.hotkeysDisabledIgnore", source);
        }
        comboActive = false;
        return;
    }
    if (orderInsensitiveEnabled) {
        runPressMode(source);
    } else {
        runReleaseMode(prevMatchedShiftDown, prevKey2Down, source);
    }
}

void handleKeyDown(std::int64_t keyCode, std::uint64_t flags, const std::string& source) {
    // Names the typed key, so it stays off standard output.
    logPrivate(logTr("log.keyDown", {std::to_string(keyCode), std::to_string(flags), source}));
}

}  // namespace keyturn
