#include "platform/system_opener.h"

#include "platform/posix_file.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace glintdeck {

namespace {

constexpr const char* kOpener = "xdg-open";

// The executable search of execvp, done before forking because the child of a threaded process
// may only make async-signal-safe calls. Returns 0 with the path, or ENOENT / EACCES.
int findProgram(const std::string& name, std::string& found) {
    if (name.find('/') != std::string::npos) {
        found = name;
        return 0;
    }
    const char* pathVar = std::getenv("PATH");
    const std::string path = pathVar ? pathVar : "/bin:/usr/bin";
    bool denied = false;
    size_t start = 0;
    for (;;) {
        const size_t colon = path.find(':', start);
        const std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const std::string candidate = posix_file::join(dir.empty() ? "." : dir, name);
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (::access(candidate.c_str(), X_OK) == 0) {
                found = candidate;
                return 0;
            }
            denied = true;
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return denied ? EACCES : ENOENT;
}

void reportAndExit(int fd, int err, int status) {
    ssize_t ignored = ::write(fd, &err, sizeof err);
    (void)ignored;
    ::_exit(status);
}

class XdgOpener : public SystemOpener {
public:
    Status open(const std::string& address) override {
        std::string program;
        if (int err = findProgram(kOpener, program)) return Status::failure(posix_file::errorText(err));

        char* argv[] = {const_cast<char*>(kOpener), const_cast<char*>(address.c_str()), nullptr};
        char** env = environ;

        // The exec failure travels back through this pipe; a successful exec closes it empty.
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return Status::failure(posix_file::errorText(errno));

        // Double fork: the opener becomes a child of init, so it is never waited for and never
        // left a zombie of ours, and nothing global such as a SIGCHLD disposition is touched.
        const pid_t middle = ::fork();
        if (middle < 0) {
            const int err = errno;
            ::close(fds[0]);
            ::close(fds[1]);
            return Status::failure(posix_file::errorText(err));
        }
        if (middle == 0) {
            ::close(fds[0]);
            const pid_t opener = ::fork();
            if (opener < 0) reportAndExit(fds[1], errno, 1);
            if (opener == 0) {
                // The opener starts with no signal blocked, whatever this thread had blocked.
                sigset_t none;
                sigemptyset(&none);
                ::sigprocmask(SIG_SETMASK, &none, nullptr);
                ::execve(program.c_str(), argv, env);
                reportAndExit(fds[1], errno, 127);
            }
            ::_exit(0);
        }

        ::close(fds[1]);
        int status = 0;
        while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
        int childError = 0;
        ssize_t n;
        do {
            n = ::read(fds[0], &childError, sizeof childError);
        } while (n < 0 && errno == EINTR);
        ::close(fds[0]);
        if (n == static_cast<ssize_t>(sizeof childError)) return Status::failure(posix_file::errorText(childError));
        return Status::success();
    }
};

} // namespace

std::unique_ptr<SystemOpener> createSystemOpener() { return std::make_unique<XdgOpener>(); }

} // namespace glintdeck
