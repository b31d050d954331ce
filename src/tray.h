/*
 * Declares the call that puts the application's entry in the tray.
 */
#pragma once

#include "shell/shell.h"

namespace glintdeck {

Status buildTray(Shell& shell);

} // namespace glintdeck
