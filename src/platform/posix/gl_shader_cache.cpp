// Mesa keeps the shaders it compiles on disk, in an index file that it sizes as a sparse file
// and maps, and in a file per shader. On a full file system the first touch of an index page
// that has no block behind it kills the process with SIGBUS, on the driver's thread, before a
// frame is shown. The shaders are only a start-up saving, so on a disk that full the cache is
// turned off for the run instead, through the switch the driver reads when it starts.
#include <errno.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/posix/gl_shader_cache.h"

namespace platform::posix {
namespace {

// The index grows to 1.3 MB as keys arrive; a run adds some tens to hundreds of KB of shaders.
// Below this much free room the cache could fill the disk and the index fault.
constexpr unsigned long long kShaderCacheRoom = 8ull << 20;

// The folder the driver makes its cache in: its own variables, then $XDG_CACHE_HOME, then
// .cache in the home folder of the user's account (Mesa reads the account, not $HOME).
std::string shaderCacheParent() {
  for (const char* name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR", "XDG_CACHE_HOME"})
    if (const char* value = getenv(name)) return value;
  const passwd* account = getpwuid(getuid());
  if (account && account->pw_dir) return std::string(account->pw_dir) + "/.cache";
  return {};
}

// The room left for an unprivileged user on the file system where path is, or would be made
// (the nearest folder on its way that exists). False when nothing can be made there at all.
bool roomWhere(std::string path, unsigned long long& room) {
  struct statvfs info {};
  while (statvfs(path.c_str(), &info) != 0) {
    if (errno != ENOENT || path == "/" || path == ".") return false;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::string::size_type slash = path.find_last_of('/');
    path = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  }
  room = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
  return true;
}

}  // namespace

void turnOffShaderCacheOnFullDisk() {
  // Whoever set the switch, either way, has decided for themselves.
  if (getenv("MESA_SHADER_CACHE_DISABLE") || getenv("MESA_GLSL_CACHE_DISABLE")) return;
  const std::string parent = shaderCacheParent();
  unsigned long long room = 0;
  if (parent.empty() || !roomWhere(parent, room) || room >= kShaderCacheRoom) return;
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  std::fprintf(stderr,
               "vantorel: %llu KiB left where the GL driver caches its shaders (%s): the "
               "cache is off for this run\n",
               room >> 10, parent.c_str());
}

}  // namespace platform::posix
