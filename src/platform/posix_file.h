#pragma once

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

} // namespace glintdeck::posix_file
