// Stands in for the program on the session bus, to test the GNOME Shell extension on its own: owns
// the program's bus name, serves its desktop interface, and writes every call it gets as a JSON
// line on standard output ({"call": "Pointer", "args": [x, y]}); a line {"owned": true} once the
// name is had. Lines on standard input change what it answers and emit its signals:
//   {"shortcuts": ["F1", "F2"]}   {"takesInput": true}
// Run with gjs; the bus is the one DBUS_SESSION_BUS_ADDRESS names.
const { Gio, GLib } = imports.gi;

const INTERFACE = `<node><interface name="com.oxlen.glintdeck.Desktop">
  <method name="Pointer"><arg type="d" direction="in"/><arg type="d" direction="in"/></method>
  <method name="Buttons"><arg type="u" direction="in"/></method>
  <method name="ActiveWindow"><arg type="s" direction="in"/><arg type="s" direction="in"/></method>
  <method name="ShortcutEvent"><arg type="s" direction="in"/><arg type="b" direction="in"/></method>
  <method name="ShortcutRefused"><arg type="s" direction="in"/></method>
  <method name="Hello"><arg type="s" direction="in"/></method>
  <method name="Goodbye"><arg type="s" direction="in"/></method>
  <method name="Shortcuts"><arg type="as" direction="out"/></method>
  <method name="OverlayTakesInput"><arg type="b" direction="out"/></method>
  <signal name="ShortcutsChanged"><arg type="as"/></signal>
  <signal name="OverlayTakesInputChanged"><arg type="b"/></signal>
</interface></node>`;
const PATH = '/com/oxlen/glintdeck';
const NAME = 'com.oxlen.glintdeck';

let shortcuts = ARGV.length ? ARGV : ['F1', 'F2', 'F5', 'F6'];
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
