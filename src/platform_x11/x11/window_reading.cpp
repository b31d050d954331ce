#include "x11/window_reading.h"

namespace glintdeck::x11 {

std::string_view propertyText(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8) return {};
    // The reply is const, the accessor is not; it only computes an address.
    auto* mutableReply = const_cast<xcb_get_property_reply_t*>(reply);
    return {static_cast<const char*>(xcb_get_property_value(mutableReply)),
            static_cast<size_t>(xcb_get_property_value_length(mutableReply))};
}

ClassText splitClass(std::string_view text) {
    ClassText out;
    const size_t end = text.find('\0');
    out.instance = text.substr(0, end);
    if (end != std::string_view::npos) {
        const std::string_view rest = text.substr(end + 1);
        out.windowClass = rest.substr(0, rest.find('\0'));
    }
    return out;
}

xcb_get_property_cookie_t requestProperty(xcb_connection_t* connection, XcbWindow window, XcbAtom property) {
    return xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, kPropertyLongs);
}

XcbReply<xcb_get_property_reply_t> propertyReply(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    return owned(xcb_get_property_reply(connection, cookie, &error), error);
}

XcbAtom internAtom(xcb_connection_t* connection, std::string_view name) {
    xcb_generic_error_t* error = nullptr;
    auto reply = owned(xcb_intern_atom_reply(connection,
                                             xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data()),
                                             &error),
                       error);
    return reply ? reply->atom : 0;
}

std::vector<XcbWindow> screenRoots(xcb_connection_t* connection) {
    std::vector<XcbWindow> roots;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        roots.push_back(it.data->root);
    return roots;
}

bool selectEvents(xcb_connection_t* connection, XcbWindow window, uint32_t mask) {
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &mask));
    const bool ok = error == nullptr;
    std::free(error);
    return ok;
}

} // namespace glintdeck::x11
