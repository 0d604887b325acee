
class Extension {
    enable() {
        this._service = new InputSourcesService(Keyboard.getInputSourceManager());
    }

    disable() {
        this._service.destroy();
        this._service = null;
    }
}

function init() {
    return new Extension();
}
