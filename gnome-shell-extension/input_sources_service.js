// The shell's input sources on the session bus for Orvane Keyturn: list, current, activate and a
// Changed signal. The build puts this between the head and the tail of each shell version's
// extension.js; the head brings GLib, Gio, IBus, Keyboard and KeyboardManager into scope.

const BUS_NAME = 'example.orvane.Keyturn.InputSources';
const OBJECT_PATH = '/example/orvane/Keyturn/InputSources';
const INTERFACE = `<node>
  <interface name="example.orvane.Keyturn.InputSources">
    <method name="List"><arg type="a(ss)" direction="out" name="sources"/></method>
    <method name="Names"><arg type="a(sss)" direction="out" name="sources"/></method>
    <method name="Current">
      <arg type="s" direction="out" name="type"/><arg type="s" direction="out" name="id"/>
    </method>
    <method name="Activate">
      <arg type="s" direction="in" name="type"/><arg type="s" direction="in" name="id"/>
      <arg type="b" direction="out" name="activated"/>
    </method>
    <signal name="Changed"/>
  </interface>
</node>`;

// How long Activate waits for a source to take effect before it answers no: under the caller's
// own limit for the whole call, so the answer arrives while the caller still listens.
const ACTIVATION_LIMIT_MS = 200;
// How often the keyboard and IBus are looked at while waiting.
const ACTIVATION_LOOK_MS = 10;
// The IBus engine the shell sets for a keyboard layout source (it echoes keys for XIM clients).
const LAYOUT_SOURCE_ENGINE = 'xkb:us::eng';

class InputSourcesService {
    constructor(manager) {
        this._manager = manager;
        this._keyboardManager = KeyboardManager.getKeyboardManager();
        // The layout group the backend last put in the keyboard's state. The shell's switch
        // only starts the change; the backend says the group once its keyboard has it, and says
        // nothing when the group stays. Until it says one, the group the shell applied before
        // we came, or the first, which a new keyboard starts in.
        this._group = this._keyboardManager.currentLayout?.groupIndex ?? 0;
        this._groupSignal = global.backend.connect('keymap-layout-group-changed',
            (backend, group) => (this._group = group));
        // IBus, to read its global engine. The library keeps one connection per process, so this
        // is the shell's own: never closed here.
        this._ibus = IBus.Bus.new_async();
        // Ends the waits and the calls to IBus still out when the extension is turned off.
        this._cancellable = new Gio.Cancellable();
        this._waits = new Map();
        this._object = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this);
        this._object.export(Gio.DBus.session, OBJECT_PATH);
        this._signals = ['sources-changed', 'current-source-changed'].map(
            name => manager.connect(name, () => this._object.emit_signal('Changed', null)));
        // Never queued behind another owner: the name is the shell's now or not at all, and a
        // name that is not had, or lost, is said in the shell's log.
        this._name = Gio.bus_own_name(Gio.BusType.SESSION, BUS_NAME,
            Gio.BusNameOwnerFlags.DO_NOT_QUEUE, null, null, () => this._nameLost());
    }

    _nameLost() {
        console.warn(`Orvane Keyturn: the bus name ${BUS_NAME} is held by another program; ` +
            'the shell\'s input sources are not offered under it');
    }

    destroy() {
        this._cancellable.cancel();
        this._waits.forEach((invocation, timeout) => {
            GLib.source_remove(timeout);
            invocation.return_value(new GLib.Variant('(b)', [false]));
        });
        this._waits.clear();
        global.backend.disconnect(this._groupSignal);
        this._ibus = null;
        Gio.bus_unown_name(this._name);
        this._signals.forEach(id => this._manager.disconnect(id));
        this._object.unexport();
    }

    _sources() {
        return Object.values(this._manager.inputSources).sort((a, b) => a.index - b.index);
    }

    List() {
        return this._sources().map(source => [source.type, source.id]);
    }

    // Each source with the name the shell shows for it, e.g. "German (no dead keys)".
    Names() {
        return this._sources().map(source => [source.type, source.id, source.displayName]);
    }

    Current() {
        const source = this._manager.currentSource;
        return source ? [source.type, source.id] : ['', ''];
    }

    // Interactive, as the shell's switcher activates: the most-recently-used order follows. The
    // answer comes once the keyboard and IBus show the source, or is no after the limit.
    ActivateAsync([type, id], invocation) {
        const source = this._sources().find(s => s.type === type && s.id === id);
        if (!source) {
            invocation.return_value(new GLib.Variant('(b)', [false]));
            return;
        }
        source.activate(true);
        this._answerOnceApplied(source, invocation, GLib.get_monotonic_time());
    }

    _answerOnceApplied(source, invocation, started) {
        const left = ACTIVATION_LIMIT_MS - (GLib.get_monotonic_time() - started) / 1000;
        this._applied(source, Math.max(1, Math.floor(left))).then(applied => {
            const overdue = GLib.get_monotonic_time() - started >= ACTIVATION_LIMIT_MS * 1000;
            if (applied || overdue || this._cancellable.is_cancelled()) {
                invocation.return_value(new GLib.Variant('(b)', [applied]));
                return;
            }
            const timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, ACTIVATION_LOOK_MS, () => {
                this._waits.delete(timeout);
                this._answerOnceApplied(source, invocation, started);
                return GLib.SOURCE_REMOVE;
            });
            this._waits.set(timeout, invocation);
        });
    }

    // Whether the keyboard has the source's layout group and IBus its engine.
    async _applied(source, limitMs) {
        const layout = this._keyboardManager.currentLayout;
        if (!layout || layout.id !== source.xkbId || layout.groupIndex !== this._group)
            return false;
        const engine = source.type === Keyboard.INPUT_SOURCE_TYPE_IBUS
            ? source.id : LAYOUT_SOURCE_ENGINE;
        return !this._ibus.is_connected() || await this._globalEngine(limitMs) === engine;
    }

    // IBus's global engine as the daemon says it, or null when it does not say within the limit.
    _globalEngine(limitMs) {
        return new Promise(resolve => {
            this._ibus.get_global_engine_async(limitMs, this._cancellable, (bus, result) => {
                if (this._cancellable.is_cancelled()) {
                    resolve(null);
                    return;
                }
                try {
                    resolve(bus.get_global_engine_async_finish(result)?.get_name() ?? null);
                } catch (e) {
                    resolve(null);
                }
            });
        });
    }
}
