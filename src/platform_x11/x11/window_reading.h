#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <xcb/xcb.h>

namespace glintdeck::x11 {

// What the watches of other clients' windows share. Their requests go through XCB, which hands a
// failed request's error back to the caller: a window can vanish at any moment, and Xlib would
// give that error to the process-wide error handler, whose default ends the process.

using XcbWindow = uint32_t;
using XcbAtom = uint32_t;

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

// The bytes of an 8-bit property, empty for a missing one or one of another format.
std::string_view propertyText(const xcb_get_property_reply_t* reply);

// WM_CLASS holds two strings, each ended by a zero byte: the instance, then the class.
struct ClassText {
    std::string_view instance;
    std::string_view windowClass;
};
ClassText splitClass(std::string_view text);

xcb_get_property_cookie_t requestProperty(xcb_connection_t* connection, XcbWindow window, XcbAtom property);
XcbReply<xcb_get_property_reply_t> propertyReply(xcb_connection_t* connection, xcb_get_property_cookie_t cookie);

// The atom of a name, 0 when the server does not answer.
XcbAtom internAtom(xcb_connection_t* connection, std::string_view name);

// The root window of every screen of the server, the default screen's among them: a prompt or a
// locker may be on any of them (a display of several X screens, :0.0 and :0.1).
std::vector<XcbWindow> screenRoots(xcb_connection_t* connection);

// Selects events of another client's window. Checked, so that an error for a window that is gone
// comes back here instead of reaching Xlib's queue; false for such a window.
bool selectEvents(xcb_connection_t* connection, XcbWindow window, uint32_t mask);

} // namespace glintdeck::x11
