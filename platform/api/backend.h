#pragma once

#include "platform/api/active_window.h"
#include "platform/api/bundle.h"
#include "platform/api/clock.h"
#include "platform/api/event_sources.h"
#include "platform/api/file_system.h"
#include "platform/api/input_sources.h"
#include "platform/api/locale.h"
#include "platform/api/login_items.h"
#include "platform/api/main_queue.h"
#include "platform/api/process.h"
#include "platform/api/property_lists.h"
#include "platform/api/user_defaults.h"

namespace keyturn::platform {

namespace ui {
class Toolkit;
}

// The one installed platform: the entry point installs the real one, a test a fake one.
// Every member must be set before the core uses it; the backend does not own them.
struct Backend {
    Clock* clock = nullptr;
    MainQueue* mainQueue = nullptr;
    Process* process = nullptr;
    FileSystem* fileSystem = nullptr;
    Bundles* bundles = nullptr;
    PropertyLists* propertyLists = nullptr;
    Locale* locale = nullptr;
    UserDefaults* userDefaults = nullptr;
    LoginItemService* loginItems = nullptr;
    InputSourceService* inputSources = nullptr;
    EventTapService* eventTaps = nullptr;
    GlobalMonitorService* globalMonitors = nullptr;
    ui::Toolkit* toolkit = nullptr;
    ActiveWindow* activeWindow = nullptr;
};

void installBackend(const Backend& backend);
const Backend& backend();

}  // namespace keyturn::platform
