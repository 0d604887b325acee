#pragma once

// What Qt's own X connection hears of the keyboard state.

namespace keyturn::platform::qt {

// Keeps Qt's connection told of group and lock changes but no longer of every modifier press.
// Qt asks XKB for all state changes, so its event thread woke on every Shift or Control press
// and ran ahead of the key tap on the same processor. Our windows take no typed text, and the
// modifiers of a key event still come with the event itself. The server has taken the change
// when this returns. Does nothing outside X11.
void hearOnlyGroupAndLockChanges();

}  // namespace keyturn::platform::qt
