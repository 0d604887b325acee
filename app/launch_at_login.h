#pragma once

namespace keyturn {

// Whether the main bundle's directory has the path extension "app" (letter case included).
bool isRunningFromAppBundle();
bool isLaunchAtLoginCurrentlyRegistered();
// Registers (true) or unregisters (false) the login item; true when that succeeded.
bool setLaunchAtLoginEnabled(bool enabled);
// Moves the registration towards the stored preference at start-up.
void syncLaunchAtLoginPreference();

}  // namespace keyturn
