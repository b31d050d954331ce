#pragma once

#include "platform/system_opener.h"
#include "base/status.h"

#include <string>

namespace glintdeck {

// The one rule for what the program hands to the system opener, whichever way a page asks: a web
// address (http or https, with a host) or an address of a scheme the opener says leads somewhere
// on this system. Never a text the opener could read as an option, nor one with control
// characters: the address must start with its scheme. The text itself goes to the opener as it is.
Status checkExternalAddress(const std::string& address, const SystemOpener& opener);

// Checks the address, then opens it; a refused address fails with the rule's text.
Status openExternalAddress(SystemOpener& opener, const std::string& address);

} // namespace glintdeck
