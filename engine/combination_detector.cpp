#include "engine/combination_detector.h"

#include <chrono>

#include "engine/engine_state.h"
#include "engine/modifier_tracker.h"
#include "engine/state_log.h"
#include "platform/api/backend.h"
#include "platform/api/keyboard_events.h"
#include "support/log.h"
#include "support/text_format.h"
#include "switching/input_source_switching.h"

namespace keyturn {

namespace {

// Reports of one key change closer together than this are one change seen twice.
constexpr auto kDuplicateWindow = std::chrono::milliseconds(20);

void forgetReportsOutsideWindow(platform::TimePoint now) {
    while (!recentFlagsReports.empty() && now - recentFlagsReports.front().at >= kDuplicateWindow) {
        recentFlagsReports.pop_front();
    }
}

// The oldest report of the same key change by the other source that no report has repeated
// yet. The same change is the same key code and family bits: the tap's word carries side bits
// and Caps Lock that the monitor's never has. Reports of other keys may have come in between,
// in either order, since the two sources deliver independently.
FlagsReport* unpairedReportOfAnotherSource(std::uint64_t flags, std::int64_t keyCode,
                                           const std::string& source) {
    for (FlagsReport& report : recentFlagsReports) {
        if (!report.paired && report.source != source && report.keyCode == keyCode &&
            report.familyFlags == (flags & platform::kFamilyFlags)) {
            return &report;
        }
    }
    return nullptr;
}

// Writes one of the detector's lines, all of which name the combination and the source, once
// the event's switch has been requested.
void logCombination(const char* key, const std::string& source) {
    logLater([key, source] { logDebug(logTr(key, textArguments(shortcutDescription(), source))); });
}

void runPressMode(const std::string& source) {
    if (matchedShiftDown && selectedKey2Down && !extraModifierDown) {
        if (comboActive) {
            return;
        }
        comboActive = true;
        logCombination("log.comboDetectedOrderInsensitive", source);
        requestInputSourceSwitch(
            [] { return logTr("reason.orderInsensitive", textArguments(shortcutDescription())); },
            source);
        return;
    }
    if (comboActive) {
        logCombination("log.comboEndedOrderInsensitive", source);
    }
    comboActive = false;
}

void runReleaseMode(bool prevMatchedShiftDown, bool prevKey2Down, const std::string& source) {
    if (!matchedShiftDown || !selectedKey2Down) {
        comboInterruptedByKey = false;
    }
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
    if (selectedKey2Down && !comboActive && !comboInterruptedByKey) {
        comboActive = true;
        logCombination("log.comboEntered", source);
    }
    if (comboActive && prevKey2Down && !selectedKey2Down && prevMatchedShiftDown) {
        logCombination("log.key2TappedReleased", source);
        requestInputSourceSwitch(shortcutDescription, source);
        comboActive = false;
    }
}

// Whether a key or button going down now keeps the held combination from switching.
bool pressInterruptsCombination() {
    return chordAloneOnlyEnabled && hotkeysEnabled && !orderInsensitiveEnabled &&
           matchedShiftDown && selectedKey2Down;
}

// Cancels the held combination, if any, with one line saying why (never which key).
void interruptCombination(const char* reason, const std::string& source) {
    if (!pressInterruptsCombination()) {
        return;
    }
    comboInterruptedByKey = true;
    if (comboActive) {
        logCombination(reason, source);
    }
    comboActive = false;
}

}  // namespace

bool shouldSkipDuplicateFlags(std::uint64_t flags, std::int64_t keyCode,
                              const std::string& source) {
    const platform::TimePoint now = platform::backend().clock->now();
    forgetReportsOutsideWindow(now);
    FlagsReport* original = unpairedReportOfAnotherSource(flags, keyCode, source);
    if (original != nullptr) {
        original->paired = true;
    }
    const bool repeat = lastFlagsRawValue == flags && lastFlagsKeyCode == keyCode &&
                        now - lastFlagsAt < kDuplicateWindow;
    const bool duplicate = original != nullptr || repeat;
    lastFlagsRawValue = flags;
    lastFlagsAt = now;
    lastFlagsKeyCode = keyCode;
    recentFlagsReports.push_back({flags & platform::kFamilyFlags, keyCode, source, now, duplicate});
    return duplicate;
}

void handleFlagsChanged(std::uint64_t flags, std::int64_t keyCode, const std::string& source) {
    if (shouldSkipDuplicateFlags(flags, keyCode, source)) {
        return;
    }
    const bool prevMatchedShiftDown = matchedShiftDown;
    const bool prevKey2Down = selectedKey2Down;
    updateModifierState(flags, keyCode);
    logStateLaterIfChanged();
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
    if (typedKeysRecorded() && keyCode != platform::kKeyCodeUnnamed) {
        logTypedKey("log.keyDown", {std::to_string(keyCode), std::to_string(flags), source});
    }
    interruptCombination("log.comboCancelledOtherKey", source);
}

void handleMouseDown(const std::string& source) {
    interruptCombination("log.comboCancelledMouseButton", source);
}

}  // namespace keyturn
