// Stands in for the program on the session bus, to test the GNOME Shell extension on its own: owns
// the program's bus name, serves its desktop interface, and writes every call it gets as a JSON
// line on standard output ({"call": "Pointer", "args": [x, y]}); a line {"owned": true} once the
// name is had. Lines on standard input change what it answers and emit its signals:
//   {"shortcuts": ["F1", "F2"]}   {"takesInput": true}
// Run with gjs FILE.xml [SHORTCUT...]; the bus is the one DBUS_SESSION_BUS_ADDRESS names.
const { Gio, GLib } = imports.gi;

// The first argument names the program's interface file, read as the program's adaptor is made
// from it; the rest are the shortcuts to answer.
const [interfaceFile, ...wanted] = ARGV;
const [, interfaceXml] = Gio.File.new_for_path(interfaceFile).load_contents(null);
const INTERFACE = new TextDecoder().decode(interfaceXml);
const PATH = '/com/oxlen/glintdeck';
const NAME = 'com.oxlen.glintdeck';

let shortcuts = wanted.length ? wanted : ['F1', 'F2', 'F5', 'F6'];
let takesInput = false;

const stdout = new Gio.DataOutputStream({ base_stream: new Gio.UnixOutputStream({ fd: 1, close_fd: false }) });
function say(object) {
    stdout.put_string(`${JSON.stringify(object)}\n`, null);
    stdout.flush(null);
}

const bus = Gio.bus_get_sync(Gio.BusType.SESSION, null);
const info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0];
bus.register_object(PATH, info, (_c, _sender, _path, _iface, method, parameters, invocation) => {
    say({ call: method, args: parameters.recursiveUnpack(), at: GLib.get_monotonic_time() });
    if (method === 'Shortcuts') invocation.return_value(new GLib.Variant('(as)', [shortcuts]));
    else if (method === 'OverlayTakesInput') invocation.return_value(new GLib.Variant('(b)', [takesInput]));
    else invocation.return_value(null);
}, null, null);
Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, () => say({ owned: true }), () => say({ lost: true }));

const emit = (signal, signature, args) => bus.emit_signal(null, PATH, info.name, signal, new GLib.Variant(signature, args));
const stdin = new Gio.DataInputStream({ base_stream: new Gio.UnixInputStream({ fd: 0, close_fd: false }) });
const loop = new GLib.MainLoop(null, false);
function readNext() {
    stdin.read_line_async(GLib.PRIORITY_DEFAULT, null, (_s, result) => {
        const [line] = stdin.read_line_finish_utf8(result);
        if (line === null) {
            loop.quit();
            return;
        }
        const command = JSON.parse(line);
        if (command.shortcuts) {
            shortcuts = command.shortcuts;
            emit('ShortcutsChanged', '(as)', [shortcuts]);
        }
        if (command.takesInput !== undefined) {
            takesInput = command.takesInput;
            emit('OverlayTakesInputChanged', '(b)', [takesInput]);
        }
        readNext();
    });
}
readNext();
loop.run();
