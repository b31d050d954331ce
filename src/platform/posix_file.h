#pragma once

#include "shell/status.h"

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

// Creates `path` and every missing parent with `mode` (before the umask); an existing folder is
// no error. A component that exists but is not a folder fails.
int makeDirectories(const std::string& path, mode_t mode);

// Replaces the file at `path` with `content` (created 0666 before the umask): written to a
// temporary file in the same folder, flushed and renamed into place, so a reader sees the old
// entry, the complete new file, or nothing, never a part of it. Returns the system's description
// of the failure, empty on success.
std::string replaceFile(const std::string& path, const std::string& content);

// Reads the whole file at `path` into `content`, or sets it to nothing when no entry exists there.
// Returns the system's description of the failure, empty on success.
std::string readFile(const std::string& path, std::optional<std::string>& content);

// Removes the file at `path`; one that is already absent is no error.
int removeFile(const std::string& path);

// The user's home folder: $HOME, else the password database's entry; empty when neither has one.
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

} // namespace glintdeck::posix_file
