#include "engine/event_capture.h"

#include <string>

#include "engine/combination_detector.h"
#include "engine/engine_state.h"
#include "platform/api/backend.h"
#include "support/app_language.h"
#include "support/log.h"

namespace keyturn {

namespace {

const std::string kEventTapSource = "EventTap";
const std::string kGlobalMonitorSource = "GlobalMonitor";

void logKeyUp(std::int64_t keyCode, const std::string& source) {
    if (typedKeysRecorded()) {
        logTypedKey("log.keyUp", {std::to_string(keyCode), source});
    }
}

constexpr std::uint64_t kCapturedEvents =
    platform::kKeyboardEventMask | platform::kMouseDownEventMask;

}  // namespace

std::uint64_t eventMask = kCapturedEvents;
std::unique_ptr<platform::RunLoopSource> eventTapRunLoopSource;
std::unique_ptr<platform::MonitorHandle> globalEventMonitor;
std::unique_ptr<platform::EventTapPort> eventTap;

void resetEventCapture() {
    eventMask = kCapturedEvents;
    eventTapRunLoopSource.reset();
    globalEventMonitor.reset();
}

void createEventTap() {
    eventTap = platform::backend().eventTaps->createTap(eventMask, eventTapCallback);
}

const platform::TapEvent* eventTapCallback(std::uint32_t type, const platform::TapEvent* event) {
    switch (type) {
        case platform::kEventTypeKeyDown:
            if (event) {
                handleKeyDown(event->keyCode, event->flags, kEventTapSource);
            }
            break;
        case platform::kEventTypeKeyUp:
            if (event) {
                logKeyUp(event->keyCode, kEventTapSource);
            }
            break;
        case platform::kEventTypeFlagsChanged:
            if (event) {
                handleFlagsChanged(event->flags, event->keyCode, kEventTapSource);
            }
            break;
        case platform::kEventTypeLeftMouseDown:
        case platform::kEventTypeRightMouseDown:
        case platform::kEventTypeOtherMouseDown:
            handleMouseDown(kEventTapSource);
            break;
        case platform::kEventTypeTapDisabledByTimeout:
        case platform::kEventTypeTapDisabledByUserInput:
            if (eventTap) {
                eventTap->enable(true);
            }
            logDebug(logTr("log.eventTapReenabled"));
            break;
        default:
            break;
    }
    return event;
}

void globalMonitorHandler(const platform::MonitorEvent& event) {
    const std::int64_t keyCode = event.keyCode;
    const std::uint64_t flags = event.modifierFlags & platform::kFamilyFlags;
    switch (event.type) {
        case platform::kEventTypeKeyDown:
            handleKeyDown(keyCode, flags, kGlobalMonitorSource);
            break;
        case platform::kEventTypeKeyUp:
            logKeyUp(keyCode, kGlobalMonitorSource);
            break;
        case platform::kEventTypeFlagsChanged:
            handleFlagsChanged(flags, keyCode, kGlobalMonitorSource);
            break;
        case platform::kEventTypeLeftMouseDown:
        case platform::kEventTypeRightMouseDown:
        case platform::kEventTypeOtherMouseDown:
            handleMouseDown(kGlobalMonitorSource);
            break;
        default:
            break;
    }
}

void setupGlobalEventMonitor() {
    if (globalEventMonitor) {
        return;
    }
    globalEventMonitor =
        platform::backend().globalMonitors->addGlobalMonitor(eventMask, globalMonitorHandler);
    logDebug(logTr(globalEventMonitor ? "log.globalMonitorStarted" : "log.globalMonitorFailed"));
}

void ensureEventTap() {
    if (!eventTap) {
        logDebug(logTr("log.eventTapCreateFailed"));
        return;
    }
    auto source = eventTap->createRunLoopSource();
    if (!source) {
        auto& process = *platform::backend().process;
        process.writeStandardError(tr("error.runLoopSource"));
        process.exit(1);
        return;
    }
    eventTapRunLoopSource = std::move(source);
    eventTap->addToMainRunLoop(*eventTapRunLoopSource);
    eventTap->enable(true);
    logDebug(logTr("log.eventTapStarted"));
}

}  // namespace keyturn
