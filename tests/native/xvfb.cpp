#include "xvfb.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <string>
#include <vector>

namespace glintdeck::test {

namespace {
bool socketExists(int n) {
    struct stat st {};
    return ::stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) == 0;
}
} // namespace

Xvfb::Xvfb(int screens) {
    // Start high and spread by process id so parallel suites don't race for the same number.
    for (int attempt = 0; attempt < 40 && pid_ < 0; ++attempt) {
        const int n = 200 + (::getpid() * 7 + attempt * 13) % 600;
        if (socketExists(n) || ::access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0) continue;
        const std::string display = ":" + std::to_string(n);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            std::vector<std::string> args{"Xvfb", display, "-screen", "0", "1440x900x24"};
            for (int screen = 1; screen < screens; ++screen)
                args.insert(args.end(), {"-screen", std::to_string(screen), "800x600x24"});
            args.insert(args.end(), {"-nolisten", "tcp", "+extension", "XTEST", "-noreset"});
            std::vector<char*> argv;
            for (std::string& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execvp("Xvfb", argv.data());
            ::_exit(127);
        }
        if (pid < 0) return;
        for (int i = 0; i < 100; ++i) {
            if (socketExists(n)) {
                pid_ = pid;
                name_ = display;
                return;
            }
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) break;  // lost the race for that number
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (pid_ < 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
}

Xvfb::~Xvfb() { kill(); }

void Xvfb::makeDefault() const { ::setenv("DISPLAY", name_.c_str(), 1); }

void Xvfb::kill() {
    // Makes a second call harmless, such as the destructor's after an explicit kill().
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

} // namespace glintdeck::test
