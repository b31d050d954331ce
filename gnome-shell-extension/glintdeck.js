// The Shell side of Oxlen Glintdeck on GNOME (Wayland): the program draws its overlay in an
// XWayland window, and only the Shell can let input through that window, keep it above, read the
// pointer over native windows and hold a key for the whole desktop. The program and this code talk
// over the session bus only, to the program's own service; while the program is not on the bus
// this code does nothing but watch for it.
//
// One body for every Shell version: it imports none of the Shell's modules itself, the entry file
// of the Shell's version (extension.js) hands them to it. Its one import is the program's table of
// choosable keys, which assemble writes beside it from the program's own (pages/keys.js).

import { KEYS } from './keys.js';

const BUS_NAME = 'com.oxlen.glintdeck';
const OBJECT_PATH = '/com/oxlen/glintdeck';
const INTERFACE = 'com.oxlen.glintdeck.Desktop';
// The class the toolkit gives every window of the program; the overlays are its windows that no
// window manager manages (the settings window and the others are ordinary windows).
const PROGRAM_CLASS = 'Oxlen Glintdeck';

// The keys and modifiers a combination of the program's can be made of (its table, by name; a Map,
// so that no name the table lacks, `constructor` say, is found on a prototype), and which keys it
// holds alone: a letter, a digit or a key of the navigation block only ever comes with a modifier
// that typing does not use, so that no typing is taken from the user. Whoever holds the program's
// bus name asks for keys here; a key the program could never choose is refused whoever asks.
const CHOOSABLE = new Map(KEYS.choosable.map((key) => [key.name, key]));
const MODIFIERS = new Map(KEYS.modifiers.map((modifier) => [modifier.name, modifier]));

export function isChoosable(key) {
    const parts = String(key).split('+');
    const main = CHOOSABLE.get(parts.pop());
    if (!main) return false;
    if (new Set(parts).size !== parts.length || parts.some((m) => !MODIFIERS.has(m))) return false;
    return main.alone === true || parts.some((m) => MODIFIERS.get(m).typing !== true);
}

// "Ctrl+Alt+S" → { accelerator: '<Control><Alt>s', keysym: 's' }, or null for a name this cannot
// spell (the program's names only ever hold its own modifiers and keys). The table spells both for
// an accelerator: a modifier by its `gnome`, the key by its keysym.
export function acceleratorOf(key) {
    const parts = String(key).split('+');
    const main = CHOOSABLE.get(parts.pop());
    if (!main) return null;
    let accelerator = '';
    for (const modifier of parts) {
        if (!MODIFIERS.has(modifier)) return null;
        accelerator += MODIFIERS.get(modifier).gnome;
    }
    return { accelerator: accelerator + main.keysym, keysym: main.keysym };
}

// The button bits of the mask global.get_pointer() gives (measured on GNOME Shell 43: bit 8 the
// left button, 9 the right, 10 the middle) as the program's held buttons (1 left, 2 right, 4 middle).
export function buttonsOf(mask) {
    return (mask & 0x100 ? 1 : 0) | (mask & 0x200 ? 2 : 0) | (mask & 0x400 ? 4 : 0);
}

// The Shell hands the pointer to the surface actors inside a window's actor (the window actor
// itself takes none); a surface actor that is not reactive lets the pointer through to the window
// below, and the Shell then gives it the keyboard on a click, as to any window.
function setTakesInput(actor, takes) {
    for (const child of actor.get_children()) {
        child.reactive = takes;
        setTakesInput(child, takes);
    }
}

// Which binaries' processes the extension answers: the `programs` file its folder was put together
// with (gnome-shell-extension/assemble), one absolute path a line; none when it is missing.
function programsIn(dir) {
    try {
        const [, bytes] = dir.get_child('programs').load_contents(null);
        return new TextDecoder().decode(bytes).split('\n').map((line) => line.trim()).filter((line) => line.startsWith('/'));
    } catch (e) {
        return [];
    }
}

export function createCompanion({ Main, Meta, Shell, Clutter, St, Gio, GLib, dir }) {
    // The Shell's cursor tracker: the backend's from GNOME 48 on, which dropped the display's.
    const cursorTracker = () =>
        global.backend.get_cursor_tracker?.() ?? Meta.CursorTracker.get_for_display(global.display);
    // The seat: the stage's Clutter context's from GNOME 46 on (51 dropped Clutter's default
    // backend), the default backend's before.
    const seat = () => global.stage.context?.get_backend?.().get_default_seat() ??
        global.backend.get_default_seat?.() ?? Clutter.get_default_backend().get_default_seat();

    // The stage looks for the actor under the pointer on motion only: a press or release without a
    // move would go to the actor found before the overlay started or stopped taking input (and a
    // click on a native window would also take the keyboard from the Shell, losing a held key's
    // release), so the pointer is looked up again at once. Up to GNOME 46 the stage does that when
    // asked; 47 dropped the call, and looks the pointer up again whenever the seat's unfocus
    // inhibition changes, which a step in and out of it makes happen.
    const repickPointer = () => {
        if (typeof global.stage.repick_device === 'function') {
            global.stage.repick_device(seat().get_pointer());
            return;
        }
        seat().inhibit_unfocus();
        seat().uninhibit_unfocus();
    };

    // XWayland's pixels, which the program draws in and reads the pointer in, are the Shell's own
    // times one scale: 1 up to mutter 46, and from 47 on the highest monitor scale where mutter
    // lays monitors out in logical pixels and scales X11 windows natively. Any X11 window's frame
    // tells it; with none known yet, 1.
    const protocolScale = () => {
        for (const actor of global.get_window_actors()) {
            const window = actor.meta_window;
            if (window.get_client_type() !== Meta.WindowClientType.X11 || !window.stage_to_protocol_rect) continue;
            const stage = window.get_frame_rect();
            if (stage.width <= 0) continue;
            try {
                return window.stage_to_protocol_rect(stage).width / stage.width || 1;
            } catch (e) {
                return 1;
            }
        }
        return 1;
    };

    // The program marks its overlays as desktop windows; its menus and tooltips, which are
    // unmanaged too, carry types of their own and keep the pointer.
    const OVERLAY_TYPES = [Meta.WindowType.DESKTOP, Meta.WindowType.OVERRIDE_OTHER];
    const isOverlay = (window) =>
        window.get_client_type() === Meta.WindowClientType.X11 &&
        window.get_wm_class() === PROGRAM_CLASS &&
        window.is_override_redirect() &&
        OVERLAY_TYPES.includes(window.get_window_type());

    // A window of the program's that the Shell keeps above others (the first-run window): shown after
    // the overlays, it belongs in front of them.
    const staysInFront = (window) =>
        window.get_client_type() === Meta.WindowClientType.X11 &&
        window.get_wm_class() === PROGRAM_CLASS &&
        !window.is_override_redirect() &&
        window.is_above();

    // The program's hotkeys work where the user works, never on the lock screen, in the unlock or
    // login dialog, or in a system modal dialog (a password prompt of the Shell's).
    const HOTKEY_MODES = Shell.ActionMode.NORMAL | Shell.ActionMode.OVERVIEW | Shell.ActionMode.POPUP;
    // What would tell the program what the user does; none of it goes out while the screen is locked.
    const REPORTS = new Set(['Pointer', 'Buttons', 'ActiveWindow', 'ShortcutEvent']);
    const locked = () => Boolean(Main.sessionMode.isLocked);

    // Everything that lives while the program is on the bus.
    class Session {
        constructor(connection, owner) {
            this._connection = connection;
            this._owner = owner;
            this._ended = false;
            this._takesInput = false;
            this._grabs = new Map(); // action → key
            this._held = null; // { key, catcher, releaseId, focus }: a hotkey down now
            this._pointer = null;
            this._buttons = -1;
            this._active = null;
            this._signals = [];
            this._watched = new Map(); // overlay actor → its signal ids
            this._movedToFront = new Set(); // actors of windows that stay in front, moved into the overlays' group
            this._focusWindow = null;
            this._focusSignals = [];
            this._focusBefore = null; // the window that had the keyboard when the overlay took input
            this._focusBeforeGone = 0;

            this._subscription = connection.signal_subscribe(owner, INTERFACE, null, OBJECT_PATH, null,
                Gio.DBusSignalFlags.NONE, (_c, _s, _p, _i, signal, parameters) => this._onSignal(signal, parameters));

            this._connect(global.display, 'window-created', (_d, window) => this._adopt(window));
            // Mutter puts every window's actor back in its own stacking order whenever that order
            // changes, and there unmanaged windows are above all the managed ones.
            this._connect(global.display, 'restacked', () => this._keepInFront());
            this._connect(global.display, 'notify::focus-window', () => this._followFocus());
            this._connect(global.display, 'accelerator-activated', (_d, action) => this._onAccelerator(action));
            this._locked = locked();
            this._connect(Main.sessionMode, 'updated', () => this._onSessionMode());
            this._scale = protocolScale();
            this._connect(Main.layoutManager, 'monitors-changed', () => this._rescale());
            this._connect(cursorTracker(), 'position-invalidated', () => this._readPointer());
            // A press or release without a move changes no position, and events over the clients'
            // windows pass no filter of the Shell's; but every input event counts as activity, and
            // a watch for the user's return fires on the next one, the buttons already updated.
            this._idleMonitor = global.backend.get_core_idle_monitor();
            this._armActivityWatch();

            this._ask('OverlayTakesInput', ([takes]) => this._setTakesInput(takes));
            this._ask('Shortcuts', ([keys]) => this._grab(keys));
            for (const actor of global.get_window_actors()) this._adopt(actor.meta_window);
            this._followFocus();
            this._readPointer();
            // Last: the program shows its overlay only once it hears this, so a step this Shell
            // cannot take (a call it lacks) leaves the overlay hidden instead of taking the input.
            this._call('Hello', '(s)', ['gnome-extension']);
        }

        end() {
            // A key held as the extension is turned off (the Shell does so as the screen locks) is
            // let go, so the program does not keep drawing; then, before the overlays take input
            // again, the program is told to hide them. Said to a program that has left, both are lost.
            this._release(true);
            this._call('Goodbye', '(s)', ['gnome-extension']);
            this._ended = true;
            this._forgetFocusBefore();
            this._ungrabAll();
            this._idleMonitor.remove_watch(this._activityWatch);
            this._activityWatch = 0;
            this._connection.signal_unsubscribe(this._subscription);
            for (const [object, id] of this._signals) object.disconnect(id);
            this._signals = [];
            this._unfollowFocus();
            // The overlays are the program's windows and go with it; any left keep the Shell's default.
            this._takesInput = true;
            this._applyToOverlays();
            for (const [actor, ids] of this._watched) ids.forEach((id) => actor.disconnect(id));
            this._watched.clear();
            this._returnFrontWindows();
        }

        _connect(object, signal, handler) {
            this._signals.push([object, object.connect(signal, handler)]);
        }

        // Locked: a held key is let go first (the program leaves its drawing mode), then nothing
        // more is said until the screen is unlocked, when the pointer and the focus are told afresh.
        _onSessionMode() {
            const now = locked();
            if (now === this._locked) return;
            if (now) this._release(true);
            this._locked = now;
            if (now) return;
            this._pointer = null;
            this._buttons = -1;
            this._active = null;
            this._followFocus();
            this._readPointer();
        }

        // Reports go out without waiting: a program that just left is no fault of the Shell's.
        _call(method, signature, args) {
            if (this._locked && REPORTS.has(method)) return;
            this._connection.call(this._owner, OBJECT_PATH, INTERFACE, method, new GLib.Variant(signature, args),
                null, Gio.DBusCallFlags.NO_AUTO_START, -1, null, (connection, result) => {
                    try {
                        connection.call_finish(result);
                    } catch (e) {}
                });
        }

        _ask(method, then) {
            this._connection.call(this._owner, OBJECT_PATH, INTERFACE, method, null, null,
                Gio.DBusCallFlags.NO_AUTO_START, -1, null, (connection, result) => {
                    let value;
                    try {
                        value = connection.call_finish(result).deepUnpack();
                    } catch (e) {
                        return;
                    }
                    // An answer that arrives after the program left changes nothing.
                    if (!this._ended) then(value);
                });
        }

        _onSignal(signal, parameters) {
            const [value] = parameters.deepUnpack();
            if (signal === 'OverlayTakesInputChanged') this._setTakesInput(value);
            else if (signal === 'ShortcutsChanged') this._grab(value);
        }

        // -- the overlays

        _adopt(window) {
            if (!isOverlay(window)) return;
            const actor = window.get_compositor_private();
            if (actor) {
                this._watchSurfaces(actor);
                setTakesInput(actor, this._takesInput);
                this._rescale();
                this._keepInFront();
                return;
            }
            // Window actors of X11 windows come a moment after the window.
            const id = window.connect('shown', () => {
                window.disconnect(id);
                this._adopt(window);
            });
        }

        // XWayland attaches a window's surface a moment after the window actor exists, and again
        // whenever it changes.
        _watchSurfaces(actor) {
            if (this._watched.has(actor)) return;
            const apply = () => setTakesInput(actor, this._takesInput);
            let added;
            try {
                added = actor.connect('child-added', apply); // Clutter of GNOME 46 and later
            } catch (e) {
                added = actor.connect('actor-added', apply); // the container signal before that
            }
            const destroyed = actor.connect('destroy', () => this._watched.delete(actor));
            this._watched.set(actor, [added, destroyed]);
        }

        _setTakesInput(takes) {
            const before = this._takesInput;
            this._takesInput = Boolean(takes);
            if (this._takesInput && !before) this._noteFocus();
            this._applyToOverlays();
            if (!this._takesInput && before) this._giveFocusBack();
        }

        // The overlay takes the keyboard while a drawing key is held (the program focuses its X11
        // window, which from GNOME 48 on takes the keyboard from a native window too); nothing
        // gives it back when the key comes up, so the window that had it gets it back from here.
        _noteFocus() {
            this._forgetFocusBefore();
            const window = global.display.focus_window;
            if (!window || isOverlay(window)) return;
            this._focusBefore = window;
            this._focusBeforeGone = window.connect('unmanaged', () => this._forgetFocusBefore());
        }

        _forgetFocusBefore() {
            if (this._focusBeforeGone) this._focusBefore.disconnect(this._focusBeforeGone);
            this._focusBefore = null;
            this._focusBeforeGone = 0;
        }

        _giveFocusBack() {
            const window = this._focusBefore;
            this._forgetFocusBefore();
            const focus = global.display.focus_window;
            // A window the user chose meanwhile keeps the keyboard.
            if (!window || (focus && focus !== window && !isOverlay(focus))) return;
            window.activate(global.get_current_time());
        }

        // A window that stays in front of the overlays goes into their group (mutter's group for
        // unmanaged windows, above the Shell's own panels), right above the topmost of them, as the
        // Shell moves window actors between groups for its own animations; mutter, which lowers each
        // actor within its own group on every restack, moves it back below them each time.
        _keepInFront() {
            const actors = global.get_window_actors();
            const overlays = actors.filter((actor) => isOverlay(actor.meta_window) && actor.get_parent());
            if (!overlays.length) return;
            const group = overlays[0].get_parent();
            const children = group.get_children();
            const topmost = overlays.filter((a) => a.get_parent() === group)
                .reduce((top, a) => (children.indexOf(a) > children.indexOf(top) ? a : top));
            for (const actor of actors) {
                if (!staysInFront(actor.meta_window)) continue;
                const parent = actor.get_parent();
                if (!parent) continue;
                if (parent !== group) {
                    parent.remove_child(actor);
                    group.add_child(actor);
                    this._movedToFront.add(actor);
                    actor.connect('destroy', () => this._movedToFront.delete(actor));
                }
                group.set_child_above_sibling(actor, topmost);
            }
        }

        // Back where mutter keeps managed windows, once the program has left.
        _returnFrontWindows() {
            for (const actor of this._movedToFront) {
                const parent = actor.get_parent();
                if (!parent || parent === global.window_group) continue;
                parent.remove_child(actor);
                global.window_group.add_child(actor);
            }
            this._movedToFront.clear();
        }

        _applyToOverlays() {
            for (const actor of global.get_window_actors()) {
                if (!isOverlay(actor.meta_window)) continue;
                setTakesInput(actor, this._takesInput);
                // The stage answers lookups from the picture of its last frame until a redraw
                // is asked for (without it a drag was still lost about one time in ten).
                actor.queue_redraw();
            }
            repickPointer();
        }

        // -- pointer and focus

        _armActivityWatch() {
            this._activityWatch = this._idleMonitor.add_user_active_watch(() => {
                this._readPointer();
                if (this._activityWatch) this._armActivityWatch();
            });
        }

        // The pointer is told again in XWayland's pixels whenever their scale may have changed.
        _rescale() {
            const scale = protocolScale();
            if (scale === this._scale) return;
            this._scale = scale;
            this._pointer = null;
            this._readPointer();
        }

        _readPointer() {
            const [stageX, stageY, mask] = global.get_pointer();
            const [x, y] = [stageX * this._scale, stageY * this._scale];
            if (!this._pointer || this._pointer[0] !== x || this._pointer[1] !== y) {
                this._pointer = [x, y];
                this._call('Pointer', '(dd)', [x, y]);
            }
            const buttons = buttonsOf(mask);
            if (buttons !== this._buttons) {
                this._buttons = buttons;
                this._call('Buttons', '(u)', [buttons]);
            }
        }

        _followFocus() {
            this._unfollowFocus();
            const window = global.display.focus_window;
            if (window && !isOverlay(window)) {
                this._focusWindow = window;
                for (const property of ['notify::title', 'notify::wm-class'])
                    this._focusSignals.push(window.connect(property, () => this._reportFocus()));
            }
            this._reportFocus();
        }

        _unfollowFocus() {
            for (const id of this._focusSignals) this._focusWindow.disconnect(id);
            this._focusSignals = [];
            this._focusWindow = null;
        }

        _reportFocus() {
            const window = this._focusWindow;
            const active = window ? [window.get_wm_class() ?? '', window.get_title() ?? ''] : ['', ''];
            if (this._active && this._active[0] === active[0] && this._active[1] === active[1]) return;
            this._active = active;
            this._call('ActiveWindow', '(ss)', active);
        }

        // -- hotkeys

        _grab(keys) {
            this._release(true);
            this._ungrabAll();
            for (const key of keys) {
                const spelled = isChoosable(key) ? acceleratorOf(key) : null;
                const action = spelled ? global.display.grab_accelerator(spelled.accelerator, Meta.KeyBindingFlags.NONE)
                    : Meta.KeyBindingAction.NONE;
                if (action === Meta.KeyBindingAction.NONE) {
                    this._call('ShortcutRefused', '(s)', [key]);
                    continue;
                }
                Main.wm.allowKeybinding(Meta.external_binding_name_for_action(action), HOTKEY_MODES);
                this._grabs.set(action, { key, keysym: spelled.keysym });
            }
        }

        _ungrabAll() {
            for (const action of this._grabs.keys()) {
                Main.wm.allowKeybinding(Meta.external_binding_name_for_action(action), Shell.ActionMode.NONE);
                global.display.ungrab_accelerator(action);
            }
            this._grabs.clear();
        }

        _onAccelerator(action) {
            const grab = this._grabs.get(action);
            // The key's own repeats come here too while it is held.
            if (!grab || this._held || this._locked) return;
            this._hold(grab);
            this._call('ShortcutEvent', '(sb)', [grab.key, true]);
        }

        // The Shell hands a key's press to its holder but its release to whoever has the keyboard,
        // so while the key is down the keyboard goes to an actor of ours, which hears the release.
        // Only the keyboard: the pointer stays with the windows, so that a drag made while a
        // drawing key is held reaches the overlay.
        _hold(grab) {
            const keysyms = [grab.keysym, grab.keysym.toUpperCase()]
                .map((name) => Clutter[`KEY_${name}`]).filter((sym) => sym !== undefined);
            const catcher = new St.Widget({ reactive: true, can_focus: true, width: 1, height: 1, opacity: 0 });
            Main.uiGroup.add_child(catcher);
            const releaseId = catcher.connect('key-release-event', (_actor, event) => {
                if (keysyms.includes(event.get_key_symbol())) this._release(true);
                return Clutter.EVENT_STOP;
            });
            catcher.connect('key-press-event', () => Clutter.EVENT_STOP);
            this._held = { key: grab.key, catcher, releaseId, focus: global.stage.get_key_focus() };
            global.stage.set_key_focus(catcher);
        }

        _release(report) {
            const held = this._held;
            if (!held) return;
            this._held = null;
            if (global.stage.get_key_focus() === held.catcher) global.stage.set_key_focus(held.focus);
            held.catcher.destroy();
            if (report) this._call('ShortcutEvent', '(sb)', [held.key, false]);
        }
    }

    // Any process of the user may take the program's bus name. Only the program itself is answered:
    // the owner must run one of the program's binaries (read from /proc, which shows a process's
    // binary to its own user), or be root's, which can do anything anyway. `done(ok, what)`.
    const programs = dir ? programsIn(dir) : [];
    const ownUser = new Gio.Credentials().get_unix_user();
    const ownerIsProgram = (connection, owner, done) => {
        connection.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
            'GetConnectionCredentials', new GLib.Variant('(s)', [owner]), null, Gio.DBusCallFlags.NONE, -1, null,
            (bus, result) => {
                let credentials;
                try {
                    [credentials] = bus.call_finish(result).recursiveUnpack();
                } catch (e) {
                    done(false, 'its credentials could not be read');
                    return;
                }
                const { UnixUserID: user, ProcessID: pid } = credentials;
                if (user === 0) {
                    done(true, 'root');
                    return;
                }
                if (user !== ownUser || pid === undefined) {
                    done(false, `a process of user ${user}`);
                    return;
                }
                let binary = '';
                try {
                    // A binary rebuilt while it runs shows as "… (deleted)".
                    binary = GLib.file_read_link(`/proc/${pid}/exe`).replace(/ \(deleted\)$/, '');
                } catch (e) {}
                done(programs.includes(binary), binary || 'a process whose binary could not be read');
            });
    };

    let watch = 0;
    let session = null;
    let owners = 0; // counts the name's owners, so that an answer about an earlier one is dropped
    const stop = () => {
        session?.end();
        session = null;
    };

    return {
        enable() {
            watch = Gio.bus_watch_name(Gio.BusType.SESSION, BUS_NAME, Gio.BusNameWatcherFlags.NONE,
                (connection, _name, owner) => {
                    stop();
                    const asked = ++owners;
                    ownerIsProgram(connection, owner, (ok, what) => {
                        if (asked !== owners || !watch) return;
                        if (ok) session = new Session(connection, owner);
                        else console.warn(`Oxlen Glintdeck: ${BUS_NAME} is held by ${what}, not the program; it is not answered`);
                    });
                }, () => {
                    owners++;
                    stop();
                });
        },
        disable() {
            if (watch) Gio.bus_unwatch_name(watch);
            watch = 0;
            stop();
        },
    };
}
