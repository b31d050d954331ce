#include "platform/x11/compositor_watch.h"

#include "platform/thread_name.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "platform/x11/xlib.h"
#include <X11/extensions/Xfixes.h>

namespace glintdeck {

namespace {

// Xlib calls the process-wide I/O error handler on the thread whose connection broke. The one
// installed before (the web engine's, or Xlib's own) may print and end the process from there,
// racing the main thread's own ending: the watch's connection breaks silently on its thread, and
// the main thread's connection tells the program the server is gone.
thread_local Display* tWatchDisplay = nullptr;
XIOErrorHandler gOuterIoHandler = nullptr;
std::once_flag gIoHandlerOnce;

int quietIoError(Display* display) {
    if (display == tWatchDisplay) return 0;
    return gOuterIoHandler ? gOuterIoHandler(display) : 0;
}

// The selection's owner is told by XFixes events rather than asked on a timer: a compositor
// that starts or stops is seen at once, and a desktop at rest wakes nobody.
class X11CompositorWatch final : public CompositorWatch {
public:
    static Result<std::unique_ptr<CompositorWatch>> create(const std::string& displayName, CompositorHandler handler);
    ~X11CompositorWatch() override;
    bool present() const override { return present_; }

private:
    X11CompositorWatch(Display* display, Atom selection, int fixesEvent, CompositorHandler handler, int wakeRead,
                       int wakeWrite);
    static void onConnectionLost(Display*, void* self);
    bool ownerNow() { return XGetSelectionOwner(display_, selection_) != static_cast<::Window>(x11::kNone); }
    void run();

    Display* display_;
    Atom selection_;
    int fixesEvent_;
    CompositorHandler handler_;
    int wakeRead_;
    int wakeWrite_;
    std::atomic<bool> present_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> lost_{false};
    std::thread thread_;
};

Result<std::unique_ptr<CompositorWatch>> X11CompositorWatch::create(const std::string& displayName,
                                                                    CompositorHandler handler) {
    using R = Result<std::unique_ptr<CompositorWatch>>;
    std::call_once(gIoHandlerOnce, [] { gOuterIoHandler = XSetIOErrorHandler(quietIoError); });
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) return R::failure("cannot open X display \"" + displayName + "\"");
    int fixesEvent = 0, fixesError = 0;
    if (!XFixesQueryExtension(display, &fixesEvent, &fixesError)) {
        XCloseDisplay(display);
        return R::failure("the X server has no XFixes extension, needed to watch for a compositing manager");
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), x11::kFalse);
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        XCloseDisplay(display);
        return R::failure("cannot create the compositor watch's wake-up pipe");
    }
    std::unique_ptr<X11CompositorWatch> watch(
        new X11CompositorWatch(display, selection, fixesEvent, std::move(handler), wake[0], wake[1]));
    X11CompositorWatch* raw = watch.get();
    raw->thread_ = std::thread([raw] {
        nameCurrentThread("compositor");
        raw->run();
    });
    return R::value(std::move(watch));
}

X11CompositorWatch::X11CompositorWatch(Display* display, Atom selection, int fixesEvent, CompositorHandler handler,
                                       int wakeRead, int wakeWrite)
    : display_(display),
      selection_(selection),
      fixesEvent_(fixesEvent),
      handler_(std::move(handler)),
      wakeRead_(wakeRead),
      wakeWrite_(wakeWrite) {
    // Xlib's default ends the process when the connection breaks; here it only ends the watch.
    XSetIOErrorExitHandler(display_, onConnectionLost, this);
    int major = 5, minor = 0;
    XFixesQueryVersion(display_, &major, &minor);
    // Listening first, asking second: a change between the two still arrives as an event.
    XFixesSelectSelectionInput(display_, DefaultRootWindow(display_), selection_,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    present_ = ownerNow();
}

X11CompositorWatch::~X11CompositorWatch() {
    stopping_ = true;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &byte, 1);
    if (thread_.joinable()) thread_.join();
    // A lost connection leaves Xlib's lock waiting for a reply that never comes.
    if (!lost_) XCloseDisplay(display_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void X11CompositorWatch::onConnectionLost(Display*, void* self) {
    static_cast<X11CompositorWatch*>(self)->lost_ = true;
}

void X11CompositorWatch::run() {
    tWatchDisplay = display_;
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    while (!stopping_ && !lost_) {
        bool changed = false;
        while (!lost_ && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == fixesEvent_ + XFixesSelectionNotify) changed = true;
        }
        if (lost_) break;
        if (changed) {
            // The owner is asked again rather than read from the event: several events may be
            // pending, and only the latest state matters.
            const bool now = ownerNow();
            if (!lost_ && now != present_.exchange(now)) handler_(now);
        }
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    }
}

} // namespace

Result<std::unique_ptr<CompositorWatch>> createX11CompositorWatch(const std::string& displayName,
                                                                  CompositorHandler handler) {
    return X11CompositorWatch::create(displayName, std::move(handler));
}

} // namespace glintdeck
