// The shell's input sources on the session bus for Orvane Keyturn: list, current, activate and a
// Changed signal. The build puts this between the head and the tail of each shell version's
// extension.js; the head brings Gio and Keyboard into scope.

const BUS_NAME = 'example.orvane.Keyturn.InputSources';
const OBJECT_PATH = '/example/orvane/Keyturn/InputSources';
const INTERFACE = `<node>
  <interface name="example.orvane.Keyturn.InputSources">
    <method name="List"><arg type="a(ss)" direction="out" name="sources"/></method>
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

class InputSourcesService {
    constructor(manager) {
        this._manager = manager;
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

    Current() {
        const source = this._manager.currentSource;
        return source ? [source.type, source.id] : ['', ''];
    }

    // Interactive, as the shell's switcher activates: the most-recently-used order follows.
    Activate(type, id) {
        const source = this._sources().find(s => s.type === type && s.id === id);
        if (!source)
            return false;
        source.activate(true);
        return this._manager.currentSource === source;
    }
}
