#include "platform/x11/focus_watch.h"

#include "password_prompt.h"

#include <cstdlib>
#include <memory>
#include <string_view>

// Xlib-xcb.h brings Xlib in with its macros; xlib.h, included right after, removes them again.
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include "platform/x11/xlib.h"

namespace glintdeck {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// A request's error, if it had one, is dropped here: for a window that vanished the answer is
// simply "no window".
template <typename T>
XcbReply<T> owned(T* reply, xcb_generic_error_t* error) {
    std::free(error);
    return XcbReply<T>(reply);
}

// Titles and classes are short; a longer value is read in part, which the rules do not mind.
constexpr uint32_t kPropertyLongs = 1024;

constexpr uint32_t kRootMask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE;
// The input focus's own window tells when focus leaves it, and when it goes away, which moves the
// focus without telling the window it left.
constexpr uint32_t kFocusMask = XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
// The top-level's title can change while it keeps the keyboard.
constexpr uint32_t kTopMask = XCB_EVENT_MASK_PROPERTY_CHANGE;

std::string_view propertyText(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8) return {};
    return {static_cast<const char*>(xcb_get_property_value(reply)),
            static_cast<size_t>(xcb_get_property_value_length(reply))};
}

} // namespace

FocusWatch::FocusWatch(Display* display)
    : connection_(XGetXCBConnection(display)), root_(static_cast<XcbWindow>(DefaultRootWindow(display))) {
    const std::string_view names[] = {"_NET_ACTIVE_WINDOW", "_NET_WM_NAME", "WM_STATE"};
    xcb_intern_atom_cookie_t cookies[3];
    for (int i = 0; i < 3; ++i)
        cookies[i] = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(names[i].size()), names[i].data());
    XcbAtom* atoms[] = {&netActiveWindow_, &netWmName_, &wmState_};
    for (int i = 0; i < 3; ++i) {
        xcb_generic_error_t* error = nullptr;
        auto reply = owned(xcb_intern_atom_reply(connection_, cookies[i], &error), error);
        if (reply) *atoms[i] = reply->atom;
    }
    // The root always exists; it announces a new active window and focus moves to and from
    // itself (no focus, or focus following the pointer).
    selectEvents(root_, kRootMask);
}

bool FocusWatch::take(const XEvent& event) {
    switch (event.type) {
    case FocusIn:
    case FocusOut:
        dirty_ = true;
        return true;
    case PropertyNotify: {
        const XcbAtom atom = static_cast<XcbAtom>(event.xproperty.atom);
        const auto window = static_cast<XcbWindow>(event.xproperty.window);
        if (window == root_ ? atom == netActiveWindow_
                            : window == top_ && (atom == XCB_ATOM_WM_CLASS || atom == XCB_ATOM_WM_NAME || atom == netWmName_))
            dirty_ = true;
        return true;
    }
    case UnmapNotify:
    case DestroyNotify:
        if (static_cast<XcbWindow>(event.xany.window) == focus_) dirty_ = true;
        return true;
    case ConfigureNotify:
    case MapNotify:
    case ReparentNotify:
    case GravityNotify:
    case CirculateNotify:
        return true;
    default:
        return false;
    }
}

bool FocusWatch::passwordPrompt() {
    if (dirty_) resolve();
    return prompt_;
}

void FocusWatch::resolve() {
    dirty_ = false;
    XcbWindow focus = 0;
    XcbWindow top = activeWindow();
    if (!top) {
        focus = inputFocus();
        top = focus ? topLevel(focus) : 0;
    }
    // Selected before anything of the windows is read, so a change after the reading is heard of.
    watch(focus, top);
    prompt_ = top && readIsPrompt(top);
    // The focus may have moved before its window was watched; then nothing would tell of it.
    if (focus && inputFocus() != focus) dirty_ = true;
}

FocusWatch::XcbWindow FocusWatch::activeWindow() {
    if (!netActiveWindow_) return 0;
    xcb_generic_error_t* error = nullptr;
    auto reply = owned(xcb_get_property_reply(connection_,
                                             xcb_get_property(connection_, 0, root_, netActiveWindow_,
                                                              XCB_ATOM_WINDOW, 0, 1),
                                             &error),
                      error);
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const XcbWindow*>(xcb_get_property_value(reply.get()));
}

// 0 when no window has the focus: none at all, or the root, or whatever is under the pointer.
FocusWatch::XcbWindow FocusWatch::inputFocus() {
    xcb_generic_error_t* error = nullptr;
    auto reply = owned(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), &error), error);
    if (!reply || reply->focus == XCB_NONE || reply->focus == XCB_INPUT_FOCUS_POINTER_ROOT || reply->focus == root_)
        return 0;
    return reply->focus;
}

// The client window that holds `window`: the nearest one up the tree that a window manager marked
// with WM_STATE, else the child of the root (without a window manager nothing is marked, and the
// child of the root is the client itself).
FocusWatch::XcbWindow FocusWatch::topLevel(XcbWindow window) {
    std::vector<XcbWindow> chain;
    for (XcbWindow at = window; at && at != root_;) {
        chain.push_back(at);
        xcb_generic_error_t* error = nullptr;
        auto tree = owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, at), &error), error);
        if (!tree) return 0;
        at = tree->parent;
        // A window of another screen's tree, or one torn from the tree: no top-level to speak of.
        if (!at) return 0;
    }
    if (chain.empty()) return 0;
    if (wmState_) {
        std::vector<xcb_get_property_cookie_t> cookies;
        for (XcbWindow w : chain) cookies.push_back(xcb_get_property(connection_, 0, w, wmState_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0));
        XcbWindow marked = 0;
        for (size_t i = 0; i < chain.size(); ++i) {
            xcb_generic_error_t* error = nullptr;
            auto reply = owned(xcb_get_property_reply(connection_, cookies[i], &error), error);
            if (!marked && reply && reply->type != XCB_ATOM_NONE) marked = chain[i];
        }
        if (marked) return marked;
    }
    return chain.back();
}

void FocusWatch::watch(XcbWindow focus, XcbWindow top) {
    std::vector<std::pair<XcbWindow, uint32_t>> wanted;
    if (focus) wanted.emplace_back(focus, kFocusMask);
    if (top) {
        if (top == focus)
            wanted.back().second |= kTopMask;
        else
            wanted.emplace_back(top, kTopMask);
    }
    // Windows no longer of interest stop sending; their events still queued only cause a re-read.
    for (const auto& [window, mask] : watched_) {
        bool kept = false;
        for (const auto& w : wanted) kept = kept || w.first == window;
        if (!kept) selectEvents(window, 0);
    }
    for (const auto& [window, mask] : wanted) {
        bool same = false;
        for (const auto& w : watched_) same = same || (w.first == window && w.second == mask);
        if (!same) selectEvents(window, mask);
    }
    watched_ = std::move(wanted);
    focus_ = focus;
    top_ = top;
}

bool FocusWatch::selectEvents(XcbWindow window, uint32_t mask) {
    // Checked, so that an error for a window that is gone comes back here instead of reaching
    // Xlib's queue, and through it the process-wide error handler.
    xcb_generic_error_t* error =
        xcb_request_check(connection_, xcb_change_window_attributes_checked(connection_, window, XCB_CW_EVENT_MASK, &mask));
    const bool ok = error == nullptr;
    std::free(error);
    return ok;
}

bool FocusWatch::readIsPrompt(XcbWindow window) {
    const xcb_get_property_cookie_t classCookie =
        xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY, 0, kPropertyLongs);
    const xcb_get_property_cookie_t netNameCookie =
        xcb_get_property(connection_, 0, window, netWmName_, XCB_GET_PROPERTY_TYPE_ANY, 0, kPropertyLongs);
    const xcb_get_property_cookie_t nameCookie =
        xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, kPropertyLongs);
    xcb_generic_error_t* error = nullptr;
    auto wmClass = owned(xcb_get_property_reply(connection_, classCookie, &error), error);
    error = nullptr;
    auto netName = owned(xcb_get_property_reply(connection_, netNameCookie, &error), error);
    error = nullptr;
    auto name = owned(xcb_get_property_reply(connection_, nameCookie, &error), error);

    // WM_CLASS holds two strings, each ended by a zero byte: the instance, then the class.
    WindowIdentity identity;
    const std::string_view classText = propertyText(wmClass.get());
    const size_t end = classText.find('\0');
    identity.instance = classText.substr(0, end);
    if (end != std::string_view::npos) {
        const std::string_view rest = classText.substr(end + 1);
        identity.windowClass = rest.substr(0, rest.find('\0'));
    }
    identity.title = netName && netName->type != XCB_ATOM_NONE ? propertyText(netName.get()) : propertyText(name.get());
    return isPasswordPrompt(identity);
}

} // namespace glintdeck
