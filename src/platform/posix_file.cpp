#include "platform/posix_file.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace glintdeck::posix_file {

namespace {

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int writeAll(int fd, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    std::string out = dir;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    if (out.back() != '/') out += '/';
    size_t skip = 0;
    while (skip < name.size() && name[skip] == '/') ++skip;
    return out + name.substr(skip);
}

std::string errorText(int err) { return std::generic_category().message(err); }

int makeDirectories(const std::string& path, mode_t mode) {
    if (path.empty()) return ENOENT;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        const std::string prefix = path.substr(0, pos);
        if (prefix.empty() || prefix.back() == '/') continue;
        if (::mkdir(prefix.c_str(), mode) == 0) continue;
        const int err = errno;
        // An existing folder is fine whatever mkdir said (EEXIST, or EACCES/EROFS on a parent
        // we could not have created anyway).
        if (isDirectory(prefix)) continue;
        if (err == EEXIST && pos != std::string::npos) return ENOTDIR;
        return err;
    }
    return 0;
}

int replaceFile(const std::string& path, const std::string& content) {
    static std::atomic<unsigned> counter{0};
    const std::string dir = parentOf(path);
    const std::string stem = join(dir, "." + baseOf(path) + ".tmp-" + std::to_string(::getpid()) + "-");

    std::string temp;
    int fd = -1;
    // O_EXCL never follows or reuses an entry someone else left; on a clash take the next name.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = stem + std::to_string(counter.fetch_add(1));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;

    int err = writeAll(fd, content);
    // Flushed before the rename so that after a crash the name holds all of the content or the
    // previous entry.
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) ::unlink(temp.c_str());
    return err;
}

int removeFile(const std::string& path) {
    // ENOTDIR: a parent is a file, so nothing can exist at the path.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return 0;
    return errno;
}

std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}

std::string xdgBaseDirectory(const std::string& xdgValue, const std::string& home, const char* underHome) {
    if (!xdgValue.empty() && xdgValue.front() == '/') return xdgValue;
    if (home.empty()) return {};
    return join(home, underHome);
}

std::string environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace glintdeck::posix_file
