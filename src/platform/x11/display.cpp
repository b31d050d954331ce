#include "platform/display.h"

#include "platform/x11/xlib.h"
#include <cstdlib>
#include <string>

namespace glintdeck {

Status checkDisplay() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return Status::failure("no X display: DISPLAY is not set");
    Display* display = XOpenDisplay(name);
    if (!display) return Status::failure(std::string("cannot open X display \"") + name + "\"");
    XCloseDisplay(display);
    return Status::success();
}

} // namespace glintdeck
