#include "x11/connection.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace glintdeck::x11 {

namespace {

// Xlib's I/O error handler is one for the whole process. Ours stays quiet for our connections on
// whichever thread finds them broken, and hands every other connection to the handler that was
// there before (the toolkit's, or Xlib's own). The toolkit installs its own when it connects, one
// that ends the process and chains to nobody, so ours is put back on top at every open: a
// connection opened after the toolkit's is then covered whatever was opened before it.
std::mutex gQuietMutex;
std::vector<Display*> gQuiet;
std::atomic<XIOErrorHandler> gOuterIoHandler{nullptr};

int quietIoError(Display* display) {
    {
        std::lock_guard<std::mutex> lock(gQuietMutex);
        if (std::find(gQuiet.begin(), gQuiet.end(), display) != gQuiet.end()) return 0;
    }
    const XIOErrorHandler outer = gOuterIoHandler.load();
    return outer ? outer(display) : 0;
}

void putQuietHandlerOnTop() {
    std::lock_guard<std::mutex> lock(gQuietMutex);
    const XIOErrorHandler found = XSetIOErrorHandler(quietIoError);
    if (found != quietIoError) gOuterIoHandler = found;
}

void setQuiet(Display* display, bool quiet) {
    std::lock_guard<std::mutex> lock(gQuietMutex);
    const auto it = std::find(gQuiet.begin(), gQuiet.end(), display);
    if (quiet && it == gQuiet.end()) gQuiet.push_back(display);
    if (!quiet && it != gQuiet.end()) gQuiet.erase(it);
}

// The error handler is process-wide too, and the toolkit may set its own at any time: a trap
// installs the catcher for its own span and puts back what it found, counting the traps open on
// every thread so that overlapping ones neither lose nor chain to each other.
thread_local Display* tTrapDisplay = nullptr;
thread_local int tTrapError = 0;
std::mutex gTrapMutex;
int gOpenTraps = 0;
std::atomic<XErrorHandler> gOuterErrorHandler{nullptr};

int trapErrors(Display* display, XErrorEvent* error) {
    if (display == tTrapDisplay) {
        if (tTrapError == 0) tTrapError = error->error_code;
        return 0;
    }
    const XErrorHandler outer = gOuterErrorHandler.load();
    return outer ? outer(display, error) : 0;
}

} // namespace

Result<std::unique_ptr<Connection>> Connection::open(const char* name) {
    putQuietHandlerOnTop();
    Display* display = XOpenDisplay(name && *name ? name : nullptr);
    if (!display) {
        const char* shown = name && *name ? name : std::getenv("DISPLAY");
        return Result<std::unique_ptr<Connection>>::failure(std::string("cannot open X display \"") +
                                                            (shown ? shown : "") + "\"");
    }
    return Result<std::unique_ptr<Connection>>::value(std::unique_ptr<Connection>(new Connection(display)));
}

Connection::Connection(Display* display) : display_(display) {
    setQuiet(display_, true);
    // Xlib's default ends the whole process when a connection breaks; for ours it only ends the
    // service that owns it.
    XSetIOErrorExitHandler(display_, onLost, this);
}

Connection::~Connection() {
    // After a lost connection Xlib's display lock is left waiting for a reply that never comes,
    // and XCloseDisplay would block forever on it: the dead connection's memory is left behind.
    if (!lost_) XCloseDisplay(display_);
    setQuiet(display_, false);
}

void Connection::onLost(Display*, void* self) { static_cast<Connection*>(self)->lost_ = true; }

int Connection::xinputOpcode() const {
    int opcode = 0, firstEvent = 0, firstError = 0;
    return XQueryExtension(display_, "XInputExtension", &opcode, &firstEvent, &firstError) ? opcode : 0;
}

bool Connection::xinputAtLeast(int minor) const {
    int major = 2, answered = 2;
    if (XIQueryVersion(display_, &major, &answered) != Success) return false;
    return major > 2 || (major == 2 && answered >= minor);
}

void Connection::selectRawEvents(std::initializer_list<int> types) const {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    for (int type : types) XISetMask(bits, type);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display_, root(), &mask, 1);
    XSync(display_, kFalse);
}

ErrorTrap::ErrorTrap(const Connection& connection) : display_(connection.display()) {
    tTrapDisplay = display_;
    tTrapError = 0;
    std::lock_guard<std::mutex> lock(gTrapMutex);
    if (gOpenTraps++ == 0) gOuterErrorHandler = XSetErrorHandler(trapErrors);
}

ErrorTrap::~ErrorTrap() {
    {
        std::lock_guard<std::mutex> lock(gTrapMutex);
        if (--gOpenTraps == 0) XSetErrorHandler(gOuterErrorHandler);
    }
    tTrapDisplay = nullptr;
}

int ErrorTrap::sync() {
    XSync(display_, kFalse);
    // Each error is told once: a request judged before does not fail the next check.
    const int error = tTrapError;
    tTrapError = 0;
    return error;
}

} // namespace glintdeck::x11
