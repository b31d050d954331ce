#include "x11/window_roles.h"

#include "x11/connection.h"
#include <X11/Xatom.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace glintdeck {

namespace {

// The atoms of a window's atom-list property (empty when it has none).
std::vector<Atom> atomList(Display* display, Window window, Atom property) {
    std::vector<Atom> list;
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 64, x11::kFalse, XA_ATOM, &type, &format, &n, &after, &data) ==
            Success &&
        data && format == 32) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        list.assign(atoms, atoms + n);
    }
    if (data) XFree(data);
    return list;
}

void setAtomList(Display* display, Window window, Atom property, std::vector<Atom> list) {
    XChangeProperty(display, window, property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(list.data()),
                    static_cast<int>(list.size()));
}

// Adds atoms to a window's _NET_WM_STATE, keeping those already there (the toolkit writes its
// own states into the same list when it maps the window and keeps what it finds).
void addStates(Display* display, Window window, std::initializer_list<Atom> states) {
    const Atom property = XInternAtom(display, "_NET_WM_STATE", x11::kFalse);
    std::vector<Atom> list = atomList(display, window, property);
    for (Atom state : states)
        if (std::find(list.begin(), list.end(), state) == list.end()) list.push_back(state);
    setAtomList(display, window, property, std::move(list));
}

// Puts `type` first in the window's _NET_WM_WINDOW_TYPE, the toolkit's types after it: readers
// take the first type they know.
void putTypeFirst(Display* display, Window window, Atom type) {
    const Atom property = XInternAtom(display, "_NET_WM_WINDOW_TYPE", x11::kFalse);
    std::vector<Atom> list = atomList(display, window, property);
    list.erase(std::remove(list.begin(), list.end(), type), list.end());
    list.insert(list.begin(), type);
    setAtomList(display, window, property, std::move(list));
}

// The root's child that holds `window` (a window manager's frame, or the window itself), or None
// while `window` is not viewable or is gone.
::Window viewableTopLevel(Display* display, x11::ErrorTrap& trap, ::Window window) {
    XWindowAttributes attributes{};
    // Synced either way: a window gone leaves its error to be taken here, not by a later check.
    const bool got = XGetWindowAttributes(display, window, &attributes) != 0;
    if (trap.sync() != 0 || !got || attributes.map_state != IsViewable) return static_cast<::Window>(x11::kNone);
    ::Window top = window;
    for (;;) {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, top, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == root || parent == static_cast<::Window>(x11::kNone)) break;
        top = parent;
    }
    return top;
}

} // namespace

Status markX11OverlayWindow(std::uintptr_t id) {
    auto opened = x11::Connection::open(nullptr);
    if (!opened) return Status::failure(opened.error());
    const std::unique_ptr<x11::Connection> connection = opened.takeValue();
    Display* display = connection->display();
    const Window window = static_cast<Window>(id);
    // The window is the toolkit's, made on another connection: should it be gone already, that
    // is this request's failure, not the process's.
    x11::ErrorTrap trap(*connection);

    // Said for every tool that reads them (panels, pagers, window pickers), whether or not a
    // window manager manages the window.
    addStates(display, window,
              {XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", x11::kFalse),
               XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", x11::kFalse)});
    // A shadow would darken the monitor next to the overlay. Picom's defaults exempt one window
    // type from shadows, the desktop (xfwm4 and kwin draw none around an unmanaged translucent
    // window of any type). Nothing else of the type reaches a window no manager manages: no
    // window manager stacks, focuses or lists it.
    putTypeFirst(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", x11::kFalse));

    // Applied before the toolkit's next request (the map) reaches the server.
    if (const int error = trap.sync(); error != 0)
        return Status::failure("the overlay's window cannot be marked: X error " + std::to_string(error));
    return Status::success();
}

Status cutX11OverlayAround(std::uintptr_t overlayId, const std::vector<std::uintptr_t>& windows) {
    auto opened = x11::Connection::open(nullptr);
    if (!opened) return Status::failure(opened.error());
    const std::unique_ptr<x11::Connection> connection = opened.takeValue();
    Display* display = connection->display();
    x11::ErrorTrap trap(*connection);
    const ::Window overlay = static_cast<::Window>(overlayId);
    ::Window root = 0;
    int ox = 0, oy = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    const bool got = XGetGeometry(display, overlay, &root, &ox, &oy, &width, &height, &border, &depth) != 0;
    if (trap.sync() != 0 || !got) return Status::failure("the overlay's window is gone");
    XRectangle whole{0, 0, static_cast<unsigned short>(width), static_cast<unsigned short>(height)};

    // Where each window's frame lies in the overlay's coordinates (each overlay covers a monitor of
    // its own, so a window across two monitors is cut out of both).
    Region shape = XCreateRegion();
    XUnionRectWithRegion(&whole, shape, shape);
    bool cut = false;
    for (std::uintptr_t id : windows) {
        const ::Window top = viewableTopLevel(display, trap, static_cast<::Window>(id));
        if (top == static_cast<::Window>(x11::kNone) || top == overlay) continue;
        ::Window topRoot = 0, child = 0;
        int x = 0, y = 0;
        unsigned int w = 0, h = 0, b = 0, d = 0;
        const bool placed = XGetGeometry(display, top, &topRoot, &x, &y, &w, &h, &b, &d) &&
                            XTranslateCoordinates(display, root, overlay, x, y, &x, &y, &child);
        if (trap.sync() != 0 || !placed) continue;
        // The frame's own border, outside its width and height, is painted over the overlay too.
        const long left = std::max<long>(x, 0), upper = std::max<long>(y, 0);
        const long right = std::min<long>(static_cast<long>(x) + w + 2 * b, width);
        const long bottom = std::min<long>(static_cast<long>(y) + h + 2 * b, height);
        if (right <= left || bottom <= upper) continue;
        XRectangle hole{static_cast<short>(left), static_cast<short>(upper), static_cast<unsigned short>(right - left),
                        static_cast<unsigned short>(bottom - upper)};
        Region holeRegion = XCreateRegion();
        XUnionRectWithRegion(&hole, holeRegion, holeRegion);
        XSubtractRegion(shape, holeRegion, shape);
        XDestroyRegion(holeRegion);
        cut = true;
    }

    if (cut) {
        // One request: a compositor never sees the overlay whole between two steps of the cut.
        XShapeCombineRegion(display, overlay, ShapeBounding, 0, 0, shape, ShapeSet);
    } else {
        int boundingShaped = 0, clipShaped = 0;
        int bx = 0, by = 0, cx = 0, cy = 0;
        unsigned int bw = 0, bh = 0, cw = 0, ch = 0;
        // Set again only when cut, since every change of shape repaints the monitor.
        if (XShapeQueryExtents(display, overlay, &boundingShaped, &bx, &by, &bw, &bh, &clipShaped, &cx, &cy, &cw, &ch) &&
            boundingShaped)
            XShapeCombineMask(display, overlay, ShapeBounding, 0, 0, static_cast<Pixmap>(x11::kNone), ShapeSet);
    }
    XDestroyRegion(shape);
    if (const int error = trap.sync(); error != 0)
        return Status::failure("the overlay's shape cannot be set: X error " + std::to_string(error));
    return Status::success();
}

Status focusX11OverlayWindow(std::uintptr_t id, X11FocusBefore& before) {
    auto opened = x11::Connection::open(nullptr);
    if (!opened) return Status::failure(opened.error());
    const std::unique_ptr<x11::Connection> connection = opened.takeValue();
    x11::ErrorTrap trap(*connection);
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(connection->display(), &focus, &revert);
    if (focus != static_cast<::Window>(id)) before = {focus, true};
    // The toolkit stamps its focus request with the last time it heard from the server, which may
    // be older than a window manager's latest focus change: the server then ignores the request.
    // A window manager that refocuses its own client whenever a hotkey's grab starts (i3) stamps
    // that with its own last time, older than this one, so the server ignores it instead.
    XSetInputFocus(connection->display(), static_cast<::Window>(id), RevertToParent, CurrentTime);
    if (const int error = trap.sync(); error != 0)
        return Status::failure("the overlay's window cannot take the keyboard: X error " + std::to_string(error));
    return Status::success();
}

Status returnX11Focus(std::uintptr_t id, X11FocusBefore& before) {
    if (!before.known) return Status::success();
    const X11FocusBefore target = before;
    before = {};
    auto opened = x11::Connection::open(nullptr);
    if (!opened) return Status::failure(opened.error());
    const std::unique_ptr<x11::Connection> connection = opened.takeValue();
    Display* display = connection->display();
    x11::ErrorTrap trap(*connection);
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // Whatever took the keyboard meanwhile (a click into a window, a window manager) keeps it.
    if (focus != static_cast<::Window>(id)) return Status::success();
    ::Window to = target.focus;
    if (to != static_cast<::Window>(x11::kNone) && to != PointerRoot) {
        XWindowAttributes attributes{};
        // A window that went, or was unmapped, cannot take the keyboard.
        if (!XGetWindowAttributes(display, to, &attributes) || trap.sync() != 0 || attributes.map_state != IsViewable)
            to = PointerRoot;
    }
    XSetInputFocus(display, to, to == PointerRoot ? RevertToPointerRoot : RevertToParent, CurrentTime);
    if (const int error = trap.sync(); error != 0)
        return Status::failure("the keyboard cannot be given back: X error " + std::to_string(error));
    return Status::success();
}

} // namespace glintdeck
