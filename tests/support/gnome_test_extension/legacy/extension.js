// Only for the end-to-end tests on a headless Shell made for them: the Shell answers
// org.gnome.Shell.Screenshot and org.gnome.Shell.Eval to other clients only in unsafe mode, and
// the tests need both to see the screen and the windows as the Shell does. The program's own
// extension never does this. The entry of GNOME Shell 43 and 44, which load scripts.
const Main = imports.ui.main;

let startup = 0;

function hideOverview() {
    Main.overview.hide();
}

function init() {
    return {
        enable() {
            global.context.unsafe_mode = true;
            if (Main.layoutManager._startingUp)
                startup = Main.layoutManager.connect('startup-complete', hideOverview);
            else
                hideOverview();
        },
        disable() {
            if (startup) Main.layoutManager.disconnect(startup);
            startup = 0;
            global.context.unsafe_mode = false;
        },
    };
}
