#include "app/launch_at_login.h"

#include <optional>
#include <string>

#include "platform/api/backend.h"
#include "support/log.h"
#include "support/settings_store.h"

namespace keyturn {

namespace {

platform::LoginItemService& loginItems() {
    return *platform::backend().loginItems;
}

// The part of the last path component after its last dot ("" when it has none).
std::string pathExtension(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    std::string component = path.substr(path.find_last_of('/') + 1);
    std::size_t dot = component.find_last_of('.');
    return dot == std::string::npos ? "" : component.substr(dot + 1);
}

}  // namespace

bool isRunningFromAppBundle() {
    return pathExtension(platform::backend().bundles->mainBundle().bundlePath()) == "app";
}

bool isLaunchAtLoginCurrentlyRegistered() {
    return isRunningFromAppBundle() && loginItems().status() == platform::LoginItemStatus::enabled;
}

bool setLaunchAtLoginEnabled(bool enabled) {
    if (!isRunningFromAppBundle()) {
        logDebug(logTr("log.launchAtLoginRequiresApp"));
        return false;
    }
    std::optional<platform::LoginItemError> failure =
        enabled ? loginItems().registerItem() : loginItems().unregisterItem();
    if (failure) {
        logDebug(logTr("log.launchAtLoginFailed", {failure->localizedDescription}));
        return false;
    }
    logDebug(logTr(enabled ? "log.launchAtLoginEnabled" : "log.launchAtLoginDisabled"));
    return true;
}

void syncLaunchAtLoginPreference() {
    bool preference = loadHotkeysEnabled(launchAtLoginSettingsKey);
    if (!isRunningFromAppBundle()) {
        if (preference) {
            logDebug(logTr("log.launchAtLoginDefaultRequiresApp"));
        }
        return;
    }
    if (preference != isLaunchAtLoginCurrentlyRegistered()) {
        setLaunchAtLoginEnabled(preference);
    }
}

}  // namespace keyturn
