#include "platform/posix_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <random>
#include <sys/file.h>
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

bool writeAll(int fd, const std::string& content) {
    size_t off = 0;
    while (off < content.size()) {
        const ssize_t n = ::write(fd, content.data() + off, content.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        off += static_cast<size_t>(n);
    }
    return true;
}

// A name beside `path` that no entry has yet, opened for writing; -1 with errno set on failure.
int createTemporaryBeside(const std::string& path, std::string& temp) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
        temp = dir + "." + name + "." + suffix;
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool ownedByUser(const struct stat& st) { return st.st_uid == ::geteuid(); }

// Debian gives every user a group of their own name and a umask that leaves group write on, so a
// folder writable by that group is writable by the user alone; any other group means other users.
bool groupIsTheUsersOwn(gid_t gid) {
    if (gid != ::getegid()) return false;
    const struct group* g = ::getgrgid(gid);
    const struct passwd* pw = ::getpwuid(::geteuid());
    if (!g || !pw || std::strcmp(g->gr_name, pw->pw_name) != 0) return false;
    for (char** member = g->gr_mem; member && *member; ++member)
        if (std::strcmp(*member, pw->pw_name) != 0) return false;
    return true;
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

// Plain mkdir rather than QDir::mkpath, which takes no mode and reports no reason for a failure,
// while the callers promise the system's description after their prefix.
int makeDirectories(const std::string& path, mode_t mode, mode_t lastMode) {
    if (path.empty()) return ENOENT;
    size_t last = path.size();
    while (last > 1 && path[last - 1] == '/') --last;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        const std::string prefix = path.substr(0, pos);
        if (prefix.empty() || prefix.back() == '/') continue;
        if (::mkdir(prefix.c_str(), prefix.size() >= last ? lastMode : mode) == 0) continue;
        const int err = errno;
        // An existing folder is fine whatever mkdir said (EEXIST, or EACCES/EROFS on a parent
        // we could not have created anyway).
        if (isDirectory(prefix)) continue;
        if (err == EEXIST && pos != std::string::npos) return ENOTDIR;
        return err;
    }
    return 0;
}

std::string foreignFolderReason(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) {
        if (!ownedByUser(st) && st.st_uid != 0) return "a link owned by user " + std::to_string(st.st_uid);
        if (::stat(path.c_str(), &st) != 0) return {};
    }
    if (!S_ISDIR(st.st_mode)) return "not a folder";
    if (!ownedByUser(st)) return "owned by user " + std::to_string(st.st_uid);
    if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !groupIsTheUsersOwn(st.st_gid)))
        return "writable by other users";
    return {};
}

// Not QSaveFile: it writes through a link at the path into the file the link names, and whoever
// can place that link chooses which of the user's files is overwritten.
std::string replaceFile(const std::string& path, const std::string& content) {
    struct stat old {};
    const bool replacesFile = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    std::string temp;
    const int fd = createTemporaryBeside(path, temp);
    if (fd < 0) return errorText(errno);
    int err = 0;
    if (replacesFile && ::fchmod(fd, old.st_mode & 0777) != 0) err = errno;
    if (!err && !writeAll(fd, content)) err = errno;
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (!err) return {};
    ::unlink(temp.c_str());
    return errorText(err);
}

std::string readFile(const std::string& path, std::optional<std::string>& content, size_t limit) {
    content.reset();
    // Non-blocking, so that opening a FIFO cannot wait for a writer that never comes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // ENOTDIR: a parent is a file, so nothing can exist at the path.
        return err == ENOENT || err == ENOTDIR ? std::string() : errorText(err);
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errorText(errno);
    if (S_ISDIR(st.st_mode)) return errorText(EISDIR);
    if (!S_ISREG(st.st_mode) || st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > limit) return {};
    // The size may have grown since: one byte past the limit tells.
    std::string bytes(limit + 1, '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, &bytes[got], bytes.size() - got);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return errorText(errno);
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got > limit) return {};
    bytes.resize(got);
    content = std::move(bytes);
    return {};
}

int removeFile(const std::string& path) {
    // ENOTDIR: a parent is a file, so nothing can exist at the path.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return 0;
    return errno;
}

std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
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

std::string fileNameFor(std::string name) {
    for (char& c : name)
        if (c == '/') c = '-';
    return name;
}

namespace {

// A folder someone else controls (a link into another user's folder, one others may write into)
// would let them read, replace or remove the entry: nothing is written or removed there.
std::string entryFolderRefusal(const std::string& folder, const EntryKind& kind) {
    const std::string why = foreignFolderReason(folder);
    return why.empty() ? why : std::string(kind.folder) + " " + folder + " refused (" + why + ")";
}

} // namespace

Status writeEntry(const std::string& folder, const std::string& path, const std::string& content,
                  const EntryKind& kind) {
    if (int err = makeDirectories(folder, kind.folderMode))
        return Status::failure(std::string("create ") + kind.folder + ": " + errorText(err));
    if (std::string why = entryFolderRefusal(folder, kind); !why.empty())
        return Status::failure(std::string("write ") + kind.entry + ": " + why);
    if (std::string err = replaceFile(path, content); !err.empty())
        return Status::failure(std::string("write ") + kind.entry + ": " + err);
    return Status::success();
}

Status removeEntry(const std::string& path, const EntryKind& kind) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        if (std::string why = entryFolderRefusal(path.substr(0, slash), kind); !why.empty())
            return Status::failure(std::string("remove ") + kind.entry + ": " + why);
    if (int err = removeFile(path)) return Status::failure(std::string("remove ") + kind.entry + ": " + errorText(err));
    return Status::success();
}

FileLock::FileLock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        error_ = errorText(errno);
        return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = S_ISREG(st.st_mode) ? errorText(errno) : "not a regular file";
        release();
        return;
    }
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int err = errno;
        state_ = err == EWOULDBLOCK ? State::heldElsewhere : State::failed;
        error_ = errorText(err);
        release();
        return;
    }
    state_ = State::taken;
}

FileLock::~FileLock() { release(); }

void FileLock::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

} // namespace glintdeck::posix_file
