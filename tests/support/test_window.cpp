// A small X client for the end-to-end tests: a window named and placed as asked, which can play a
// terminal, a password prompt or a screen locker. It prints "ready <window id>" once everything
// asked is in place, then stays until it is ended.
//
//   --class INSTANCE,CLASS   WM_CLASS
//   --net-name TEXT          _NET_WM_NAME (UTF-8), empty allowed
//   --wm-name TEXT           WM_NAME, written as Xlib writes it for the text (STRING or COMPOUND_TEXT)
//   --geometry WxH+X+Y
//   --override-redirect      unmanaged, as lockers are
//   --focus                  takes the input focus itself
//   --grab-keyboard          grabs the keyboard on its window, as prompts and lockers do
//   --announce-active ID     sets the root's _NET_ACTIVE_WINDOW: a window id, "self", or "gone"
//                            (a window made and destroyed for the purpose)
//   --grab-key COMBINATION   grabs a key on the root window as a global shortcut, e.g. "F1" or
//                            "ctrl+alt+s" (keysym names, modifiers ctrl, alt, shift, super); ends
//                            with "cannot grab the key" when another client holds it
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "test_window: %s\n", why.c_str());
    std::exit(2);
}

int grabError = 0;
int noteGrabError(Display*, XErrorEvent* error) {
    grabError = error->error_code;
    return 0;
}

// Grabs exactly the combination asked for, with no lock modifier, as a program's global shortcut.
void grabKey(Display* display, const std::string& combination) {
    unsigned modifiers = 0;
    std::string rest = combination;
    for (size_t plus; (plus = rest.find('+')) != std::string::npos; rest = rest.substr(plus + 1)) {
        const std::string name = rest.substr(0, plus);
        if (name == "ctrl") modifiers |= ControlMask;
        else if (name == "alt") modifiers |= Mod1Mask;
        else if (name == "shift") modifiers |= ShiftMask;
        else if (name == "super") modifiers |= Mod4Mask;
        else fail("unknown modifier " + name);
    }
    const KeySym sym = XStringToKeysym(rest.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (!code) fail("unknown key " + rest);
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(noteGrabError);
    XGrabKey(display, code, modifiers, DefaultRootWindow(display), True, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (grabError) fail("cannot grab the key " + combination);
}

void setActive(Display* display, Window window) {
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&window), 1);
}

} // namespace

int main(int argc, char** argv) {
    std::string instance, windowClass, netName, wmName, announce, grabbedKey;
    bool haveNetName = false, haveWmName = false, overrideRedirect = false, focus = false, grab = false;
    unsigned width = 300, height = 120;
    int x = 40, y = 40;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--class") {
            const std::string both = value();
            const size_t comma = both.find(',');
            instance = both.substr(0, comma);
            windowClass = comma == std::string::npos ? instance : both.substr(comma + 1);
        } else if (arg == "--net-name") {
            netName = value();
            haveNetName = true;
        } else if (arg == "--wm-name") {
            wmName = value();
            haveWmName = true;
        } else if (arg == "--geometry") {
            if (std::sscanf(value().c_str(), "%ux%u+%d+%d", &width, &height, &x, &y) != 4) fail("bad geometry");
        } else if (arg == "--override-redirect") {
            overrideRedirect = true;
        } else if (arg == "--focus") {
            focus = true;
        } else if (arg == "--grab-keyboard") {
            grab = true;
        } else if (arg == "--grab-key") {
            grabbedKey = value();
        } else if (arg == "--announce-active") {
            announce = value();
        } else {
            fail("unknown argument " + arg);
        }
    }

    Display* display = XOpenDisplay(nullptr);
    if (!display) fail("cannot open the display");
    const Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = overrideRedirect ? True : False;
    // White, so that the window never reads as a chip's dark pixels in a screenshot.
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    attributes.event_mask = StructureNotifyMask | FocusChangeMask;
    const Window window = XCreateWindow(display, root, x, y, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    if (!instance.empty()) {
        XClassHint hint{instance.data(), windowClass.data()};
        XSetClassHint(display, window, &hint);
    }
    if (haveNetName)
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(netName.data()), static_cast<int>(netName.size()));
    if (haveWmName) {
        char* list[] = {wmName.data()};
        XTextProperty property{};
        if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &property) < 0) fail("cannot encode WM_NAME");
        XSetWMName(display, window, &property);
        XFree(property.value);
    }
    XMapWindow(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify) break;
    }
    if (focus) XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    if (grab) {
        // A window manager may hold the keyboard for a moment while it maps the window.
        int status = GrabSuccess;
        for (int tries = 0; tries < 200; ++tries) {
            status = XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
            if (status == GrabSuccess) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (status != GrabSuccess) fail("cannot grab the keyboard");
    }
    if (!grabbedKey.empty()) grabKey(display, grabbedKey);
    if (announce == "self") {
        setActive(display, window);
    } else if (announce == "gone") {
        const Window gone = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow(display, gone);
        setActive(display, gone);
    } else if (!announce.empty()) {
        setActive(display, static_cast<Window>(std::strtoul(announce.c_str(), nullptr, 0)));
    }
    XSync(display, False);
    std::printf("ready 0x%lx\n", window);
    std::fflush(stdout);
    for (XEvent event;;) XNextEvent(display, &event);
}
