#include "x11/compositor_watch.h"

#include "x11/service_thread.h"

#include <atomic>
#include <cstdlib>

#include "x11/connection.h"
#include <X11/extensions/Xfixes.h>

namespace glintdeck {

namespace {

// The selection's owner is told by XFixes events rather than asked on a timer: a compositor
// that starts or stops is seen at once, and a desktop at rest wakes nobody.
class X11CompositorWatch final : public CompositorWatch {
public:
    static Result<std::unique_ptr<CompositorWatch>> create(const std::string& displayName, CompositorHandler handler);
    ~X11CompositorWatch() override;
    bool present() const override { return present_; }

private:
    X11CompositorWatch(std::unique_ptr<x11::Connection> connection, Atom selection, int fixesEvent,
                       CompositorHandler handler, std::unique_ptr<ServiceThread> service);
    bool ownerNow() { return XGetSelectionOwner(display_, selection_) != static_cast<::Window>(x11::kNone); }
    void run();

    // The server going away ends the watch quietly: the main thread's own connection tells the
    // program, which may not be raced by a second report from here.
    std::unique_ptr<x11::Connection> connection_;
    Display* display_;
    Atom selection_;
    int fixesEvent_;
    CompositorHandler handler_;
    std::atomic<bool> present_{false};
    std::atomic<bool> stopping_{false};
    std::unique_ptr<ServiceThread> service_;
};

Result<std::unique_ptr<CompositorWatch>> X11CompositorWatch::create(const std::string& displayName,
                                                                    CompositorHandler handler) {
    using R = Result<std::unique_ptr<CompositorWatch>>;
    auto opened = x11::Connection::open(displayName.c_str());
    if (!opened) return R::failure(opened.error());
    std::unique_ptr<x11::Connection> connection = opened.takeValue();
    Display* display = connection->display();
    int fixesEvent = 0, fixesError = 0;
    if (!XFixesQueryExtension(display, &fixesEvent, &fixesError))
        return R::failure("the X server has no XFixes extension, needed to watch for a compositing manager");
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), x11::kFalse);
    std::unique_ptr<ServiceThread> service = ServiceThread::create();
    if (!service) return R::failure("cannot create the compositor watch's wake-up pipe");
    std::unique_ptr<X11CompositorWatch> watch(
        new X11CompositorWatch(std::move(connection), selection, fixesEvent, std::move(handler), std::move(service)));
    X11CompositorWatch* raw = watch.get();
    raw->service_->start("compositor", [raw] { raw->run(); });
    return R::value(std::move(watch));
}

X11CompositorWatch::X11CompositorWatch(std::unique_ptr<x11::Connection> connection, Atom selection, int fixesEvent,
                                       CompositorHandler handler, std::unique_ptr<ServiceThread> service)
    : connection_(std::move(connection)),
      display_(connection_->display()),
      selection_(selection),
      fixesEvent_(fixesEvent),
      handler_(std::move(handler)),
      service_(std::move(service)) {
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
    service_->wakeAndJoin();
}

void X11CompositorWatch::run() {
    while (!stopping_ && !connection_->lost()) {
        bool changed = false;
        while (!connection_->lost() && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == fixesEvent_ + XFixesSelectionNotify) changed = true;
        }
        if (connection_->lost()) break;
        if (changed) {
            // The owner is asked again rather than read from the event: several events may be
            // pending, and only the latest state matters.
            const bool now = ownerNow();
            if (!connection_->lost() && now != present_.exchange(now)) handler_(now);
        }
        if (!service_->waitFor(ConnectionNumber(display_))) break;
    }
}

} // namespace

Result<std::unique_ptr<CompositorWatch>> createX11CompositorWatch(const std::string& displayName,
                                                                  CompositorHandler handler) {
    return X11CompositorWatch::create(displayName, std::move(handler));
}

} // namespace glintdeck
