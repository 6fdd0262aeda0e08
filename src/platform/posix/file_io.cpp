/*
 * Loops over write, read and mkdir until the whole request is done or one call fails, and picks
 * the user's base folder from the environment or the password database. The functions share no
 * state.
 */
#include "platform/posix/file_io.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform::posix {

bool writeAll(int fd, const void* data, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, bytes + done, count - done);
    // A signal came before any byte moved, so the same offset is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool readExactly(int fd, void* out, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = read(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero is end of file: bytes already read stay in out.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string userBaseFolder(const char* variable, const char* underHome) {
  const char* own = std::getenv(variable);
  // An empty or relative value counts as unset.
  if (own && own[0] == '/') return own;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* entry = getpwuid(getuid());
    home = entry ? entry->pw_dir : nullptr;
  }
  if (!home || home[0] != '/') return std::string();
  return std::string(home) + "/" + underHome;
}

bool makeMissingFolders(const std::string& folder, std::string& failedPart) {
  // The search starts at 1 to skip the root slash: "/a/b" makes "/a", then "/a/b".
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      failedPart = part;
      return false;
    }
    // Tested after mkdir, so the full path is made too.
    if (slash == std::string::npos) return true;
  }
}

}  // namespace platform::posix
