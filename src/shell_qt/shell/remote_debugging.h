#pragma once

#include <optional>
#include <string>
#include <vector>

namespace glintdeck {

// What the web engine reads about remote debugging from the environment: the endpoint's port or
// address:port, and the engine's own command-line flags. Absent means unset.
struct RemoteDebuggingEnv {
    std::optional<std::string> endpoint;       // QTWEBENGINE_REMOTE_DEBUGGING
    std::optional<std::string> chromiumFlags;  // QTWEBENGINE_CHROMIUM_FLAGS
};

struct VettedRemoteDebugging {
    RemoteDebuggingEnv env;              // what the engine may be given
    std::vector<std::string> refusals;   // one diagnostic line for each refused setting
};

// The debugging endpoint hands whoever reaches it every page, its keystrokes and its commands,
// with no password: it may listen on this machine's loopback address only. A bare port (which
// the engine binds to 127.0.0.1), 127.0.0.1:PORT and [::1]:PORT are kept; any other endpoint is
// removed, and so is a --remote-debugging-address flag naming anything but 127.0.0.1 or ::1.
VettedRemoteDebugging vetRemoteDebugging(const RemoteDebuggingEnv& asked);

// Vets the process environment in place and writes the refusals to standard error. Must run
// before the web engine starts, which reads these variables once.
void restrictRemoteDebugging();

} // namespace glintdeck
