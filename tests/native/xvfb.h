#pragma once

#include <string>
#include <sys/types.h>

namespace glintdeck::test {

// A private X server for one test suite: Xvfb on a free display number, 1440×900, with XTest.
// Tests that need a real X server start one with this; it ends with the object. With `screens`
// above one, the server has that many X screens (:N.0, :N.1, …), the others 800×600.
class Xvfb {
public:
    explicit Xvfb(int screens = 1);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool running() const { return pid_ > 0; }
    const std::string& name() const { return name_; }  // ":NN"
    // Makes this server the DISPLAY of the process (for code that opens the default display).
    void makeDefault() const;
    // Ends the server, for tests of what happens when the X server goes away.
    void kill();

private:
    pid_t pid_ = -1;
    std::string name_;
};

} // namespace glintdeck::test
