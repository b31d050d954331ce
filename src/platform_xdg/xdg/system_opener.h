#pragma once

#include "platform/system_opener.h"

#include <memory>

namespace glintdeck {

// xdg-open, found on the search path, started detached with the address as its one argument.
std::unique_ptr<SystemOpener> createXdgOpener();

} // namespace glintdeck
