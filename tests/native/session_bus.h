#pragma once

#include <string>
#include <sys/types.h>

namespace glintdeck::test {

// A private D-Bus daemon with the session configuration, for one test suite; it ends with the
// object. Tests connect to it by address, so the machine's own session bus is never touched.
class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool running() const { return pid_ > 0; }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

} // namespace glintdeck::test
