#include "x11/prompt_windows_watch.h"

#include "platform/password_prompt.h"

#include <algorithm>
#include <vector>

// Xlib-xcb.h brings Xlib in with its macros; xlib.h, included right after, removes them again.
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include "x11/window_reading.h"
#include "x11/xlib.h"

namespace glintdeck {

using x11::owned;

namespace {

// A frame holds its client one to three levels down (xfwm4 and i3 one, openbox and kwin two); a
// client's own children are no clients. Both bounds keep one mapping's cost small whatever the tree.
constexpr int kDepth = 3;
constexpr size_t kMostWindows = 256;

} // namespace

PromptWindowsWatch::PromptWindowsWatch(Display* display)
    : connection_(XGetXCBConnection(display)), roots_(x11::screenRoots(connection_)) {
    // The roots' children were selected for before this reading, so one mapped after it is heard of.
    for (XcbWindow root : roots_) {
        xcb_generic_error_t* error = nullptr;
        auto tree = owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), &error), error);
        if (!tree) continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        std::vector<xcb_get_window_attributes_cookie_t> cookies;
        for (int i = 0; i < count; ++i) cookies.push_back(xcb_get_window_attributes(connection_, children[i]));
        for (int i = 0; i < count; ++i) {
            error = nullptr;
            auto attributes = owned(xcb_get_window_attributes_reply(connection_, cookies[i], &error), error);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) unread_.insert(children[i]);
        }
    }
}

bool PromptWindowsWatch::isRoot(XcbWindow window) const {
    return std::find(roots_.begin(), roots_.end(), window) != roots_.end();
}

bool PromptWindowsWatch::take(const XEvent& event) {
    // Events about a root's children come with that root as their event window; those about a
    // window the focus watch selected itself name that window instead.
    switch (event.type) {
    case MapNotify:
        if (!isRoot(static_cast<XcbWindow>(event.xmap.event))) return false;
        unread_.insert(static_cast<XcbWindow>(event.xmap.window));
        return true;
    case UnmapNotify:
    case DestroyNotify: {
        if (!isRoot(static_cast<XcbWindow>(event.xany.window))) return false;
        const auto window = static_cast<XcbWindow>(event.type == UnmapNotify ? event.xunmap.window
                                                                              : event.xdestroywindow.window);
        unread_.erase(window);
        found_.erase(window);
        return true;
    }
    case ReparentNotify: {
        if (!isRoot(static_cast<XcbWindow>(event.xreparent.event))) return false;
        const auto window = static_cast<XcbWindow>(event.xreparent.window);
        const auto parent = static_cast<XcbWindow>(event.xreparent.parent);
        // A client taken into a frame leaves the root; the frame's tree, if already mapped, is read
        // again with its new client. A window given back to the root may come mapped, and leaves
        // the tree it came from, which no event names: every tree found before is read again.
        found_.erase(window);
        unread_.erase(window);
        unread_.insert(isRoot(parent) ? window : parent);
        unread_.insert(found_.begin(), found_.end());
        return true;
    }
    case CreateNotify:
    case ConfigureNotify:
    case GravityNotify:
    case CirculateNotify:
        return isRoot(static_cast<XcbWindow>(event.xany.window));
    default:
        return false;
    }
}

bool PromptWindowsWatch::anyMapped() {
    std::set<XcbWindow> tops;
    for (XcbWindow window : unread_) {
        found_.erase(window);
        if (const XcbWindow top = rootChildHolding(window)) tops.insert(top);
    }
    unread_.clear();
    for (XcbWindow top : tops) {
        if (holdsPromptOrLocker(top))
            found_.insert(top);
        else
            found_.erase(top);
    }
    return !found_.empty();
}

// The child of the root that is or holds `window`; 0 for a window that is gone.
PromptWindowsWatch::XcbWindow PromptWindowsWatch::rootChildHolding(XcbWindow window) {
    for (int depth = 0; depth < 64; ++depth) {
        xcb_generic_error_t* error = nullptr;
        auto tree = owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), &error), error);
        if (!tree || !tree->parent) return 0;
        if (isRoot(tree->parent)) return window;
        window = tree->parent;
    }
    return 0;
}

bool PromptWindowsWatch::viewable(XcbWindow window) {
    xcb_generic_error_t* error = nullptr;
    auto attributes = owned(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), &error), error);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Whether `top`, a child of the root, is or holds a mapped window of a prompt's or a locker's
// class. A window that is gone holds none.
bool PromptWindowsWatch::holdsPromptOrLocker(XcbWindow top) {
    std::vector<XcbWindow> level{top};
    size_t seen = 0;
    for (int depth = 0; depth <= kDepth && !level.empty() && seen < kMostWindows; ++depth) {
        // One round trip a level: every request of the level is sent before any answer is read.
        std::vector<xcb_get_property_cookie_t> classes;
        std::vector<xcb_query_tree_cookie_t> trees;
        for (XcbWindow w : level) {
            classes.push_back(x11::requestProperty(connection_, w, XCB_ATOM_WM_CLASS));
            trees.push_back(xcb_query_tree(connection_, w));
        }
        std::vector<XcbWindow> next;
        bool found = false;
        for (size_t i = 0; i < level.size(); ++i) {
            auto wmClass = x11::propertyReply(connection_, classes[i]);
            xcb_generic_error_t* error = nullptr;
            auto tree = owned(xcb_query_tree_reply(connection_, trees[i], &error), error);
            if (depth == 0 && !tree) return false;
            // A window below the top that went while it was read holds nothing any more.
            if (!tree) continue;
            const x11::ClassText text = x11::splitClass(x11::propertyText(wmClass.get()));
            // Below the top, only a mapped window counts: an application may keep an unmapped one.
            if (!found && hidesKeysWhileMapped(WindowIdentity{text.instance, text.windowClass, {}}) &&
                (depth == 0 || viewable(level[i])))
                found = true;
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            const int count = xcb_query_tree_children_length(tree.get());
            for (int k = 0; k < count && seen + next.size() < kMostWindows; ++k) next.push_back(children[k]);
        }
        if (found) return depth > 0 || viewable(top);
        seen += level.size();
        level = std::move(next);
    }
    return false;
}

} // namespace glintdeck
