// GNOME Shell 43 and 44.
/* exported init */

const {GLib, Gio, IBus} = imports.gi;
const Keyboard = imports.ui.status.keyboard;
const KeyboardManager = imports.misc.keyboardManager;

