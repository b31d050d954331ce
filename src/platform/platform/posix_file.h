#pragma once

#include "base/status.h"

#include <optional>
#include <string>
#include <sys/types.h>

// Small file operations shared by the first-run flag and the login items. Each reports the
// failure of the step that failed, as an errno value or as the system's description, so callers
// can put their own prefix before its text.
namespace glintdeck::posix_file {

// "dir/name" with exactly one separator between the two.
std::string join(const std::string& dir, const std::string& name);

// The system's description of an errno value ("No such file or directory").
std::string errorText(int err);

// Creates `path` and every missing parent with `mode` (before the umask), the last folder with
// `lastMode`; an existing folder is no error. A component that exists but is not a folder fails.
int makeDirectories(const std::string& path, mode_t mode, mode_t lastMode);
inline int makeDirectories(const std::string& path, mode_t mode) { return makeDirectories(path, mode, mode); }

// Why the folder at `path` is not one that only this user can change: empty when it is owned by
// the user and writable by no group or other user, and when nothing exists there; otherwise the reason ("owned by user 1001", "writable by other users",
// "not a folder"). A link to a folder is judged by the folder, and must itself belong to the user
// or to root, since whoever owns a link can point it elsewhere.
std::string foreignFolderReason(const std::string& path);

// Replaces the entry at `path` with a file holding `content`: written to a temporary file in the
// same folder, flushed and renamed into place, so a reader sees the old entry, the complete new
// file, or nothing, never a part of it. A link at `path` is replaced, never followed: the file it
// points to stays as it was. A new file is created 0666 before the umask, one that replaces a
// file keeps that file's permissions. Returns the system's description of the failure, empty on
// success.
std::string replaceFile(const std::string& path, const std::string& content);

// The most a small file of ours (a choice, the first-run flag, a login item) is read to.
inline constexpr size_t kSmallFileLimit = 4096;

// Reads the file at `path` into `content`, or sets it to nothing when no regular file of at most
// `limit` bytes is there: no entry, a FIFO, a device, a socket or a larger file all count as
// absent, and none of them can keep the caller waiting or read it without end. Links are followed
// and judged by what they point to. Returns the system's description of a failure (a folder there
// is one), empty on success.
std::string readFile(const std::string& path, std::optional<std::string>& content, size_t limit = kSmallFileLimit);

// Removes the file at `path`; one that is already absent is no error.
int removeFile(const std::string& path);

// The user's home folder: $HOME when it is an absolute path, else the password database's entry;
// empty when neither has one.
std::string homeDirectory();

// A per-user base folder by the XDG base-directory rules: `xdgValue` (the variable's value) when
// it is an absolute path, a relative one being invalid; else `underHome` inside `home`; empty
// when neither gives one.
std::string xdgBaseDirectory(const std::string& xdgValue, const std::string& home, const char* underHome);

// The value of an environment variable; unset and empty are the same.
std::string environmentText(const char* name);

// Whether something exists at `path`, following symbolic links.
bool exists(const std::string& path);

// A login item kept as one file: what it is called in failures ("autostart entry") and what its
// folder is called ("autostart folder"), with the mode a missing folder is made with.
struct EntryKind {
    const char* entry;
    const char* folder;
    mode_t folderMode;
};

// `name` made a file name: a slash would place the file in another folder, so it becomes '-'.
std::string fileNameFor(std::string name);

// Makes the entry's folder when missing, then replaces the entry whole; each failure reads
// "create <folder>: …" or "write <entry>: …" with the system's description.
Status writeEntry(const std::string& folder, const std::string& path, const std::string& content,
                  const EntryKind& kind);

// Removes the entry; one already absent is no error. A failure reads "remove <entry>: …".
Status removeEntry(const std::string& path, const EntryKind& kind);

// An exclusive lock on a file, held until release() or the end of the process. The file is made
// 0600 when missing and never opened through a link; it is not inherited by programs started later.
class FileLock {
public:
    enum class State { taken, heldElsewhere, failed };
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    State state() const { return state_; }
    // The system's description of the failure when failed.
    const std::string& error() const { return error_; }
    void release();

private:
    State state_ = State::failed;
    std::string error_;
    int fd_ = -1;
};

} // namespace glintdeck::posix_file
