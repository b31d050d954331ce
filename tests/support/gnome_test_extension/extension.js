// Only for the end-to-end tests on a headless Shell made for them: the Shell answers
// org.gnome.Shell.Screenshot and org.gnome.Shell.Eval to other clients only in unsafe mode, and
// the tests need both to see the screen and the windows as the Shell does. The program's own
// extension never does this. The entry of GNOME Shell 45 and later, which load modules; the one
// of 43 and 44 is legacy/extension.js.
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import { Extension } from 'resource:///org/gnome/shell/extensions/extension.js';

export default class GlintdeckTestAccess extends Extension {
    enable() {
        global.context.unsafe_mode = true;
        const hideOverview = () => Main.overview.hide();
        if (Main.layoutManager._startingUp)
            this._startup = Main.layoutManager.connect('startup-complete', hideOverview);
        else
            hideOverview();
    }

    disable() {
        if (this._startup) Main.layoutManager.disconnect(this._startup);
        this._startup = 0;
        global.context.unsafe_mode = false;
    }
}
