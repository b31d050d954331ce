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
    // Whether the program may hand `address` over. Every opener answers by the one rule,
    // checkExternalAddress (qt/external_address.h), naming the schemes besides http and
    // https that lead somewhere on this system, as x-apple.systempreferences does on macOS; where
    // none does, such an address is never handed over, since the opener would only guess.
    virtual Status check(const std::string& address) const = 0;
    // Hands the address over as it is; callers check it first.
    virtual Status open(const std::string& address) = 0;
};

} // namespace glintdeck
