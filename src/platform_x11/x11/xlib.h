#pragma once

// Xlib defines macros named Status, None, Bool, True and False that collide with ordinary C++
// names (our Status among them). Every X11 file includes Xlib through this header, which keeps
// their values as typed constants and removes the macros. Include it after our own headers.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

namespace glintdeck::x11 {
using XStatus = Status;
using XBool = Bool;
constexpr long kNone = None;
constexpr int kTrue = True;
constexpr int kFalse = False;
} // namespace glintdeck::x11

#undef Status
#undef None
#undef Bool
#undef True
#undef False
