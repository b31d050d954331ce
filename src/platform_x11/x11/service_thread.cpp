#include "x11/service_thread.h"

#include "platform/thread_name.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace glintdeck {

std::unique_ptr<ServiceThread> ServiceThread::create() {
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    return std::unique_ptr<ServiceThread>(new ServiceThread(wake[0], wake[1]));
}

ServiceThread::~ServiceThread() {
    if (thread_.joinable()) thread_.join();
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void ServiceThread::start(const char* name, std::function<void()> body) {
    thread_ = std::thread([name, body = std::move(body)] {
        nameCurrentThread(name);
        body();
    });
}

void ServiceThread::wake() {
    // A full pipe already holds a wake-up, so a failed write loses nothing.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &byte, 1);
}

void ServiceThread::wakeAndJoin() {
    wake();
    if (thread_.joinable()) thread_.join();
}

bool ServiceThread::waitFor(int fd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return false;
    if (fds[1].revents & POLLIN) {
        char drain[64];
        while (::read(wakeRead_, drain, sizeof drain) > 0) {
        }
    }
    return true;
}

} // namespace glintdeck
