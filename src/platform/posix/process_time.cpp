// Time and the program's own path on Linux.
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace platform {

std::uint32_t tickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const unsigned long long ms =
      static_cast<unsigned long long>(now.tv_sec) * 1000ull + static_cast<unsigned long long>(now.tv_nsec) / 1000000ull;
  return static_cast<std::uint32_t>(ms);  // wraps like a 32-bit millisecond counter
}

void sleepMilliseconds(std::uint32_t milliseconds) {
  if (milliseconds == 0) {  // give up the rest of the time slice only
    sched_yield();
    return;
  }
  timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) == -1 && errno == EINTR) {
  }
}

bool moduleFileName(char* path, std::size_t capacity) {
  if (capacity == 0) return false;
  const ssize_t length = readlink("/proc/self/exe", path, capacity - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  return static_cast<std::size_t>(length) < capacity - 1;  // false when the path was cut
}

bool folderExists(const char* path) {
  struct stat status;
  return path && stat(path, &status) == 0 && S_ISDIR(status.st_mode) &&
         access(path, X_OK) == 0;
}

}  // namespace platform
