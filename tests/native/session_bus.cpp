/*
 * Starts a D-Bus daemon as a child process and learns its address through a pipe on the child's
 * standard output. The object counts as running only once an address has arrived; the destructor
 * then ends the child and waits for it.
 */
#include "session_bus.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace glintdeck::test {

SessionBus::SessionBus() {
    int out[2];
    if (::pipe(out) != 0) return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        // Keeps the daemon's messages out of the test output.
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 2);
        ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        return;
    }
    // The daemon prints its address once it listens.
    std::string line;
    // The ten seconds apply to the wait for each byte, not to the whole address.
    pollfd wait{out[0], POLLIN, 0};
    char c = 0;
    while (::poll(&wait, 1, 10000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    // Reached when the daemon could not be started or said nothing in time; the child is reaped
    // here because the destructor skips an object without a pid.
    if (line.empty()) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return;
    }
    pid_ = pid;
    address_ = line;
}

SessionBus::~SessionBus() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

} // namespace glintdeck::test
