#include "shell/remote_debugging.h"

#include "base/log.h"

#include <QByteArray>
#include <cstdlib>

namespace glintdeck {

namespace {

constexpr const char* kEndpointVariable = "QTWEBENGINE_REMOTE_DEBUGGING";
constexpr const char* kFlagsVariable = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr const char* kAddressSwitch = "remote-debugging-address";

bool isPort(const std::string& text) {
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const long port = std::strtol(text.c_str(), nullptr, 10);
    return port >= 1 && port <= 65535;
}

// The engine splits the endpoint at its last colon and takes the left part as an address
// literal, so the bracketed form is handed on unbracketed.
std::optional<std::string> loopbackEndpoint(const std::string& text) {
    if (isPort(text)) return text;
    for (const char* host : {"127.0.0.1:", "[::1]:"}) {
        const std::string prefix(host);
        if (text.rfind(prefix, 0) != 0 || !isPort(text.substr(prefix.size()))) continue;
        if (prefix == "[::1]:") return "::1:" + text.substr(prefix.size());
        return text;
    }
    return std::nullopt;
}

// The engine takes both "--name" and "-name" as a switch, with its value after "=".
std::optional<std::string> addressSwitchValue(const std::string& token) {
    std::string name = token;
    if (name.rfind("--", 0) == 0)
        name.erase(0, 2);
    else if (name.rfind('-', 0) == 0)
        name.erase(0, 1);
    else
        return std::nullopt;
    const std::string key(kAddressSwitch);
    if (name.rfind(key, 0) != 0) return std::nullopt;
    if (name.size() == key.size()) return std::string();
    if (name[key.size()] != '=') return std::nullopt;
    return name.substr(key.size() + 1);
}

std::optional<std::string> envValue(const char* name) {
    if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
    return qgetenv(name).toStdString();
}

void setEnv(const char* name, const std::optional<std::string>& value) {
    if (value)
        qputenv(name, QByteArray::fromStdString(*value));
    else
        qunsetenv(name);
}

} // namespace

VettedRemoteDebugging vetRemoteDebugging(const RemoteDebuggingEnv& asked) {
    VettedRemoteDebugging out;
    out.env = asked;
    // An empty endpoint is no endpoint to the engine.
    if (asked.endpoint && !asked.endpoint->empty()) {
        out.env.endpoint = loopbackEndpoint(*asked.endpoint);
        if (!out.env.endpoint)
            out.refusals.push_back(std::string("remote debugging refused: ") + kEndpointVariable +
                                   " must be a port, 127.0.0.1:PORT or [::1]:PORT; it is ignored");
    }
    if (asked.chromiumFlags) {
        // Split as the engine splits it: at every single space.
        std::vector<std::string> kept;
        bool refused = false;
        const std::string& flags = *asked.chromiumFlags;
        size_t start = 0;
        while (start <= flags.size()) {
            size_t end = flags.find(' ', start);
            if (end == std::string::npos) end = flags.size();
            std::string token = flags.substr(start, end - start);
            const std::optional<std::string> address = addressSwitchValue(token);
            if (address && *address != "127.0.0.1" && *address != "::1")
                refused = true;
            else
                kept.push_back(std::move(token));
            start = end + 1;
        }
        if (refused) {
            std::string joined;
            for (size_t i = 0; i < kept.size(); ++i) joined += (i ? " " : "") + kept[i];
            out.env.chromiumFlags = joined;
            out.refusals.push_back(std::string("remote debugging refused: --") + kAddressSwitch +
                                   " other than 127.0.0.1 or ::1 is removed from " + kFlagsVariable);
        }
    }
    return out;
}

void restrictRemoteDebugging() {
    const VettedRemoteDebugging vetted =
        vetRemoteDebugging({envValue(kEndpointVariable), envValue(kFlagsVariable)});
    setEnv(kEndpointVariable, vetted.env.endpoint);
    setEnv(kFlagsVariable, vetted.env.chromiumFlags);
    for (const std::string& line : vetted.refusals) logLine(line);
}

} // namespace glintdeck
