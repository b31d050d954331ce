#pragma once

#include "platform/login_item.h"

#include <memory>

namespace glintdeck {

// The XDG autostart entry: $XDG_CONFIG_HOME/autostart/<name>.desktop, else ~/.config/autostart.
std::unique_ptr<LoginItem> createXdgLoginItem(const LoginItemSettings& settings);

} // namespace glintdeck
