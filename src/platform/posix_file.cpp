#include "platform/posix_file.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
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

std::string replaceFile(const std::string& path, const std::string& content) {
    // QSaveFile words this one case in its own terms; the callers promise the system's.
    if (isDirectory(path)) return errorText(EISDIR);
    QSaveFile file(QString::fromStdString(path));
    if (file.open(QIODevice::WriteOnly) && file.write(content.data(), static_cast<qint64>(content.size())) ==
                                               static_cast<qint64>(content.size()) &&
        file.commit())
        return {};
    return file.errorString().toStdString();
}

std::string readFile(const std::string& path, std::optional<std::string>& content) {
    content.reset();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        // ENOTDIR: a parent is a file, so nothing can exist at the path.
        return err == ENOENT || err == ENOTDIR ? std::string() : errorText(err);
    }
    // QFile words this one case in its own terms; the callers promise the system's.
    if (S_ISDIR(st.st_mode)) return errorText(EISDIR);
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return file.errorString().toStdString();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return file.errorString().toStdString();
    content = bytes.toStdString();
    return {};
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

std::string fileNameFor(std::string name) {
    for (char& c : name)
        if (c == '/') c = '-';
    return name;
}

Status writeEntry(const std::string& folder, const std::string& path, const std::string& content,
                  const EntryKind& kind) {
    if (int err = makeDirectories(folder, kind.folderMode))
        return Status::failure(std::string("create ") + kind.folder + ": " + errorText(err));
    if (std::string err = replaceFile(path, content); !err.empty())
        return Status::failure(std::string("write ") + kind.entry + ": " + err);
    return Status::success();
}

Status removeEntry(const std::string& path, const EntryKind& kind) {
    if (int err = removeFile(path)) return Status::failure(std::string("remove ") + kind.entry + ": " + errorText(err));
    return Status::success();
}

} // namespace glintdeck::posix_file
