// Entry of GNOME Shell 43 and 44, which load extensions as scripts: the body is a module, loaded
// with a dynamic import once, then enabled and disabled as the Shell asks.
const { Clutter, Gio, GLib, Meta, Shell, St } = imports.gi;
const Main = imports.ui.main;
const ExtensionUtils = imports.misc.extensionUtils;

class GlintdeckExtension {
    constructor() {
        this._companion = null;
        this._wanted = false;
        this._body = import(ExtensionUtils.getCurrentExtension().dir.get_child('glintdeck.js').get_uri());
    }

    enable() {
        this._wanted = true;
        this._body.then(({ createCompanion }) => {
            if (!this._wanted || this._companion) return;
            this._companion = createCompanion({ Main, Meta, Shell, Clutter, St, Gio, GLib,
                dir: ExtensionUtils.getCurrentExtension().dir });
            this._companion.enable();
        }).catch(logError);
    }

    disable() {
        this._wanted = false;
        this._companion?.disable();
        this._companion = null;
    }
}

function init() {
    return new GlintdeckExtension();
}
