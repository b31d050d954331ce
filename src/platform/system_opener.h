#pragma once

#include "base/status.h"

#include <memory>
#include <string>

namespace glintdeck {

// Hands an address to the system: starts the platform's opener with the address as its only
// argument, no shell in between, without waiting for it.
class SystemOpener {
public:
    virtual ~SystemOpener() = default;
    virtual Status open(const std::string& address) = 0;
    // Whether addresses of `scheme` (lower case), besides the web's http and https, lead somewhere
    // on this system, as the settings pages' x-apple.systempreferences addresses do on macOS.
    // Where none does, such an address is never handed over: the opener would only guess.
    virtual bool opensScheme(const std::string& scheme) const {
        (void)scheme;
        return false;
    }
};

} // namespace glintdeck
