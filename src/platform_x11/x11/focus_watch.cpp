#include "x11/focus_watch.h"

#include "platform/password_prompt.h"

#include <algorithm>
#include <memory>
#include <string_view>

// Xlib-xcb.h brings Xlib in with its macros; xlib.h, included right after, removes them again.
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include "x11/window_reading.h"
#include "x11/xlib.h"

namespace glintdeck {

using x11::owned;

namespace {

// The input focus's own window tells when focus leaves it, and when it goes away, which moves the
// focus without telling the window it left.
constexpr uint32_t kFocusMask = XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
// A top-level's title can change while it keeps the keyboard, and an active window can go while
// the property still names it.
constexpr uint32_t kTopMask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

} // namespace

FocusWatch::FocusWatch(Display* display)
    : display_(display),
      connection_(XGetXCBConnection(display)),
      roots_(x11::screenRoots(connection_)) {
    const std::string_view names[] = {"_NET_ACTIVE_WINDOW", "_NET_WM_NAME", "WM_STATE", "UTF8_STRING"};
    xcb_intern_atom_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i)
        cookies[i] = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(names[i].size()), names[i].data());
    XcbAtom* atoms[] = {&netActiveWindow_, &netWmName_, &wmState_, &utf8String_};
    for (int i = 0; i < 4; ++i) {
        xcb_generic_error_t* error = nullptr;
        auto reply = owned(xcb_intern_atom_reply(connection_, cookies[i], &error), error);
        if (reply) *atoms[i] = reply->atom;
    }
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
        const bool top = std::find(tops_.begin(), tops_.end(), window) != tops_.end();
        if (isRoot(window) ? atom == netActiveWindow_
                            : top && (atom == XCB_ATOM_WM_CLASS || atom == XCB_ATOM_WM_NAME || atom == netWmName_))
            dirty_ = true;
        return true;
    }
    case UnmapNotify:
    case DestroyNotify: {
        const auto window = static_cast<XcbWindow>(event.xany.window);
        if (window == focus_ || std::find(tops_.begin(), tops_.end(), window) != tops_.end()) dirty_ = true;
        return true;
    }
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
    std::vector<XcbWindow> candidates = activeWindows();
    const XcbWindow focus = inputFocus();
    candidates.push_back(focus ? topLevel(focus) : 0);
    std::vector<XcbWindow> tops;
    for (XcbWindow w : candidates)
        if (w && std::find(tops.begin(), tops.end(), w) == tops.end()) tops.push_back(w);
    // Selected before anything of the windows is read, so a change after the reading is heard of.
    watch(focus, tops);
    prompt_ = std::any_of(tops.begin(), tops.end(), [&](XcbWindow w) { return readIsPrompt(w); });
    // The focus may have moved before its window was watched; then nothing would tell of it.
    if (inputFocus() != focus) dirty_ = true;
}

bool FocusWatch::isRoot(XcbWindow window) const {
    return std::find(roots_.begin(), roots_.end(), window) != roots_.end();
}

// The windows the roots' properties name; a root without the property, or with an empty one, names
// none, and a window named may be gone, which reading it shows.
std::vector<FocusWatch::XcbWindow> FocusWatch::activeWindows() {
    std::vector<XcbWindow> out;
    if (!netActiveWindow_) return out;
    std::vector<xcb_get_property_cookie_t> cookies;
    for (XcbWindow root : roots_)
        cookies.push_back(xcb_get_property(connection_, 0, root, netActiveWindow_, XCB_ATOM_WINDOW, 0, 1));
    for (const xcb_get_property_cookie_t cookie : cookies) {
        xcb_generic_error_t* error = nullptr;
        auto reply = owned(xcb_get_property_reply(connection_, cookie, &error), error);
        if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
            xcb_get_property_value_length(reply.get()) < 4)
            continue;
        out.push_back(*static_cast<const XcbWindow*>(xcb_get_property_value(reply.get())));
    }
    return out;
}

// 0 when no window has the focus: none at all, or the root, or whatever is under the pointer.
FocusWatch::XcbWindow FocusWatch::inputFocus() {
    xcb_generic_error_t* error = nullptr;
    auto reply = owned(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), &error), error);
    if (!reply || reply->focus == XCB_NONE || reply->focus == XCB_INPUT_FOCUS_POINTER_ROOT || isRoot(reply->focus))
        return 0;
    return reply->focus;
}

// The client window that holds `window`: the nearest one up the tree that a window manager marked
// with WM_STATE, else the child of its screen's root (without a window manager nothing is marked, and the
// child of the root is the client itself).
FocusWatch::XcbWindow FocusWatch::topLevel(XcbWindow window) {
    std::vector<XcbWindow> chain;
    for (XcbWindow at = window; at && !isRoot(at);) {
        chain.push_back(at);
        xcb_generic_error_t* error = nullptr;
        auto tree = owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, at), &error), error);
        if (!tree) return 0;
        at = tree->parent;
        // A window torn from the tree: no top-level to speak of.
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

void FocusWatch::watch(XcbWindow focus, std::vector<XcbWindow> tops) {
    std::vector<std::pair<XcbWindow, uint32_t>> wanted;
    if (focus) wanted.emplace_back(focus, kFocusMask);
    for (XcbWindow top : tops) {
        auto same = std::find_if(wanted.begin(), wanted.end(), [&](const auto& w) { return w.first == top; });
        if (same != wanted.end())
            same->second |= kTopMask;
        else
            wanted.emplace_back(top, kTopMask);
    }
    // Windows no longer of interest stop sending; their events still queued only cause a re-read.
    for (const auto& [window, mask] : watched_) {
        bool kept = false;
        for (const auto& w : wanted) kept = kept || w.first == window;
        if (!kept) x11::selectEvents(connection_, window, 0);
    }
    for (const auto& [window, mask] : wanted) {
        bool same = false;
        for (const auto& w : watched_) same = same || (w.first == window && w.second == mask);
        if (!same) x11::selectEvents(connection_, window, mask);
    }
    watched_ = std::move(wanted);
    focus_ = focus;
    tops_ = std::move(tops);
}

bool FocusWatch::readIsPrompt(XcbWindow window) {
    const auto classCookie = x11::requestProperty(connection_, window, XCB_ATOM_WM_CLASS);
    const auto netNameCookie = x11::requestProperty(connection_, window, netWmName_);
    const auto nameCookie = x11::requestProperty(connection_, window, XCB_ATOM_WM_NAME);
    auto wmClass = x11::propertyReply(connection_, classCookie);
    auto netName = x11::propertyReply(connection_, netNameCookie);
    auto name = x11::propertyReply(connection_, nameCookie);

    const x11::ClassText classText = x11::splitClass(x11::propertyText(wmClass.get()));
    // A toolkit may set _NET_WM_NAME empty and keep the title in WM_NAME only.
    std::string title(x11::propertyText(netName.get()));
    if (title.empty()) title = decodeName(name.get());
    return isPasswordPrompt(WindowIdentity{classText.instance, classText.windowClass, title});
}

// WM_NAME as UTF-8: clients write it in Latin-1 (STRING), in COMPOUND_TEXT for other scripts, or
// in UTF-8. Xlib converts without asking the server anything new and in any locale; text it
// cannot convert is taken as it is.
std::string FocusWatch::decodeName(const xcb_get_property_reply_t* reply) {
    const std::string_view raw = x11::propertyText(reply);
    if (raw.empty() || reply->type == utf8String_) return std::string(raw);
    XTextProperty property{reinterpret_cast<unsigned char*>(const_cast<char*>(raw.data())),
                           static_cast<Atom>(reply->type), 8, static_cast<unsigned long>(raw.size())};
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display_, &property, &list, &count) < 0 || !list) return std::string(raw);
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += list[i];
    }
    XFreeStringList(list);
    return text;
}

} // namespace glintdeck
