// One connection to a session bus that lives as long as this process, for the headless GNOME rig
// (gnome_wayland.js): Mutter ends a remote-desktop session when the connection that made it goes,
// so every call of a test goes over this one. Requests are JSON lines on standard input,
//   {"id": 1, "dest": "...", "path": "...", "iface": "...", "method": "...", "sig": "(dd)", "args": [1, 2]}
// and each gets one JSON line on standard output, {"id": 1, "value": [...]} or {"id": 1, "error": "..."}.
// Signals of one interface are reported on request, {"watch": "iface"}: {"signal": ..., "path": ..., "value": [...]}.
// Run with gjs; the bus is the one DBUS_SESSION_BUS_ADDRESS names.
const { Gio, GLib } = imports.gi;

const bus = Gio.bus_get_sync(Gio.BusType.SESSION, null);
const loop = new GLib.MainLoop(null, false);
const stdout = new Gio.DataOutputStream({
    base_stream: new Gio.UnixOutputStream({ fd: 1, close_fd: false }),
});

function answer(object) {
    stdout.put_string(`${JSON.stringify(object)}\n`, null);
    stdout.flush(null);
}

function handle(request) {
    if (request.watch) {
        bus.signal_subscribe(null, request.watch, null, null, null, Gio.DBusSignalFlags.NONE,
            (_c, _sender, path, _iface, signal, params) => answer({ signal, path, value: params.recursiveUnpack() }));
        answer({ id: request.id, value: [] });
        return;
    }
    const args = request.sig ? new GLib.Variant(request.sig, request.args) : null;
    bus.call(request.dest, request.path, request.iface, request.method, args, null,
        Gio.DBusCallFlags.NONE, request.timeout ?? 20000, null, (_bus, result) => {
            try {
                const reply = bus.call_finish(result);
                answer({ id: request.id, value: reply.recursiveUnpack() });
            } catch (e) {
                answer({ id: request.id, error: e.message });
            }
        });
}

const stdin = new Gio.DataInputStream({ base_stream: new Gio.UnixInputStream({ fd: 0, close_fd: false }) });
function readNext() {
    stdin.read_line_async(GLib.PRIORITY_DEFAULT, null, (_s, result) => {
        const [line] = stdin.read_line_finish_utf8(result);
        if (line === null) {
            loop.quit();
            return;
        }
        try {
            handle(JSON.parse(line));
        } catch (e) {
            answer({ error: `bad request ${line}: ${e.message}` });
        }
        readNext();
    });
}
readNext();
loop.run();
