// Files and folders on POSIX systems: whole reads and writes on a file descriptor, carried on
// through interruptions and short transfers, and the user's folders. Used by the POSIX
// backends' settings store and picture cache.
#pragma once

#include <cstddef>
#include <string>

namespace platform::posix {

// Writes all count bytes; false on any error.
bool writeAll(int fd, const void* data, std::size_t count);
// Reads exactly count bytes; false on any error or an end of file before them.
bool readExactly(int fd, void* out, std::size_t count);

// The user's base folder for a kind of file, after the XDG base directory rules: the
// variable's value when it is an absolute path (XDG_CONFIG_HOME, XDG_CACHE_HOME), else
// underHome (".config", ".cache") in the home folder, which is $HOME or the user's entry in
// the password database. Empty when no absolute home is known.
std::string userBaseFolder(const char* variable, const char* underHome);

// Makes each missing folder along the path (mode 0700, private to the user). False when one
// can't be made: failedPart names it and errno says why. The path's last part may already
// exist as something other than a folder; the caller checks that.
bool makeMissingFolders(const std::string& folder, std::string& failedPart);

}  // namespace platform::posix
