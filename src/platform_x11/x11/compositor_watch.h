#pragma once

#include "platform/compositor_watch.h"

#include <string>

namespace glintdeck {

// The X11 watch on a named display (the X11 platform names $DISPLAY): a compositing
// manager of the default screen owns the selection _NET_WM_CM_S<screen>.
Result<std::unique_ptr<CompositorWatch>> createX11CompositorWatch(const std::string& displayName,
                                                                  CompositorHandler handler);

} // namespace glintdeck
