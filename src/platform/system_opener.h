#pragma once

#include "shell/status.h"

#include <memory>
#include <string>

namespace glintdeck {

// Hands an address to the system: starts the platform's opener with the address as its only
// argument, no shell in between, without waiting for it.
class SystemOpener {
public:
    virtual ~SystemOpener() = default;
    virtual Status open(const std::string& address) = 0;
};

} // namespace glintdeck
