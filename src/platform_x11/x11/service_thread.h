#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace glintdeck {

// A thread that serves one connection: it sleeps in poll() on the connection's descriptor and on a
// wake-up pipe of its own, so its owner can wake it (to serve a request, or to stop) without a
// timer. The owner keeps its own stop flag: set it, then wakeAndJoin(), before anything the thread
// reads is destroyed. Here rather than among the POSIX files because the pipe is Linux's pipe2.
class ServiceThread {
public:
    // Null when the wake-up pipe cannot be made.
    static std::unique_ptr<ServiceThread> create();
    ~ServiceThread();
    ServiceThread(const ServiceThread&) = delete;
    ServiceThread& operator=(const ServiceThread&) = delete;

    void start(const char* name, std::function<void()> body);
    // Any thread.
    void wake();
    void wakeAndJoin();
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Service thread: returns when `fd` has input or a wake-up came (the wake-ups are consumed);
    // false when poll() itself failed, which ends the service.
    bool waitFor(int fd);

private:
    ServiceThread(int wakeRead, int wakeWrite) : wakeRead_(wakeRead), wakeWrite_(wakeWrite) {}

    int wakeRead_;
    int wakeWrite_;
    std::thread thread_;
};

} // namespace glintdeck
