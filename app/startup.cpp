#include "app/startup.h"

#include "app/app_controller.h"
#include "app/launch_at_login.h"
#include "engine/engine_state.h"
#include "engine/event_capture.h"
#include "platform/api/backend.h"
#include "platform/api/toolkit.h"
#include "support/app_language.h"
#include "support/log.h"
#include "support/notice_log.h"
#include "support/settings_store.h"
#include "switching/input_source_switching.h"

namespace keyturn {

namespace {

void loadSettings() {
    currentLanguage = loadAppLanguage();
    selectedShiftOption = loadSelectedShiftOption();
    selectedKey2Option = loadSelectedKey2Option();
    hotkeysEnabled = loadHotkeysEnabled(hotkeysEnabledSettingsKey);
    orderInsensitiveEnabled = loadHotkeysEnabled(orderInsensitiveSettingsKey);
    chordAloneOnlyEnabled = loadHotkeysEnabled(chordAloneOnlySettingsKey, false);
    sourceIndicatorEnabled = loadHotkeysEnabled(sourceIndicatorSettingsKey);
}

// What start-up made on the platform goes before the platform does: the backend's toolkit and
// event loop end when the entry point returns, long before module-level variables are.
void releaseApplicationObjects() {
    eventTapRunLoopSource.reset();
    eventTap.reset();
    globalEventMonitor.reset();
    appController.reset();
}

}  // namespace

int runApplication() {
    setSettingsKeyNames();
    // Nothing may be logged before this.
    debugLogging = true;
    resetDiagnosticLog();
    NoticeLog noticeLog;
    platform::installNoticeSink(&noticeLog);
    loadSettings();
    tellInputSourcesTheCombination();
    resetEngineState();
    appController = std::make_unique<AppController>();
    appController->followCurrentInputSource();

    resetEventCapture();
    createEventTap();
    logDebug(logTr("log.inputMonitoringHint"));
    syncLaunchAtLoginPreference();
    setupGlobalEventMonitor();
    ensureEventTap();
    logDebug(logTr("log.appStarted", {shortcutDescription()}));

    platform::backend().toolkit->application().run();
    releaseApplicationObjects();
    platform::installNoticeSink(nullptr);
    return 0;
}

}  // namespace keyturn
