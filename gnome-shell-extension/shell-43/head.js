// GNOME Shell 43 and 44.
/* exported init */

const {Gio} = imports.gi;
const Keyboard = imports.ui.status.keyboard;

