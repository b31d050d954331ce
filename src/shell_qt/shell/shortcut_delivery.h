#pragma once

#include "platform/global_shortcuts.h"

namespace glintdeck {

// Wraps a shortcut handler so that every press and release runs on the main thread, queued in
// the order the service reported them; the service's thread hands them over and never waits.
//
// Why this design: the shortcut service keeps a thread of its own for its X connection, so that
// it ends the keyboard grab of a press at once even while the main thread is busy (loading a
// page, placing a window): a grab held until the main thread got round to it would freeze the
// user's keyboard meanwhile. The handler, though, only makes window requests, and those belong
// to the main thread. Running it there makes every request a direct call, the visibility
// question included, and leaves no thread waiting for another: registration on the main thread
// waits only for the service's thread, which never waits for anyone. A service thread that ran
// the handler itself and waited on the main thread for each window request deadlocked with a
// registration in progress.
ShortcutHandler deliverOnMainThread(ShortcutHandler handler);

} // namespace glintdeck
