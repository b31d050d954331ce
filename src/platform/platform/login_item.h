#pragma once

#include "base/status.h"

#include <memory>
#include <string>

namespace glintdeck {

// The registration that starts the program at login.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual Status enable() = 0;
    virtual Status disable() = 0;
    virtual Result<bool> isEnabled() = 0;
};

struct LoginItemSettings {
    std::string name;        // the application's name; names the registration
    std::string executable;  // canonical path of the running executable
};

} // namespace glintdeck
