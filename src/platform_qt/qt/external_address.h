#pragma once

#include "base/status.h"

#include <set>
#include <string>

namespace glintdeck {

// The one rule for what the program hands to a system opener, whichever way a page asks, and the
// answer of every opener's check(): a web address (http or https, with a host) or an address of
// one of `otherSchemes` (lower case), the schemes that lead somewhere on this system. Never a text
// the opener could read as an option, nor one with control characters: the address must start
// with its scheme. The text itself goes to the opener as it is.
Status checkExternalAddress(const std::string& address, const std::set<std::string>& otherSchemes = {});

} // namespace glintdeck
