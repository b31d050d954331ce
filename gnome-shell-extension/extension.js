// Entry of GNOME Shell 45 and later, which load extensions as modules.
import Clutter from 'gi://Clutter';
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import St from 'gi://St';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import { Extension } from 'resource:///org/gnome/shell/extensions/extension.js';
import { createCompanion } from './glintdeck.js';

export default class GlintdeckExtension extends Extension {
    enable() {
        this._companion = createCompanion({ Main, Meta, Shell, Clutter, St, Gio, GLib, dir: this.dir });
        this._companion.enable();
    }

    disable() {
        this._companion?.disable();
        this._companion = null;
    }
}
