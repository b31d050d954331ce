#pragma once

#include "platform/global_shortcuts.h"

#include <string>

namespace glintdeck {

// The X11 shortcut service on a named display (the X11 platform names $DISPLAY). It keeps a
// connection and a thread of its own; the handler is called on that thread.
Result<std::unique_ptr<GlobalShortcuts>> createX11GlobalShortcuts(const std::string& displayName,
                                                                  ShortcutHandler handler);

} // namespace glintdeck
