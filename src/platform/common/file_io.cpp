/*
 * Both functions repeat a system call from a running offset until the count is met or a call
 * fails; a zero count succeeds without any call.
 */
#include "platform/common/file_io.h"

#include <unistd.h>

#include <cerrno>

namespace platform::common {

bool writeAll(int fd, const void* data, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, bytes + done, count - done);
    // Interrupted before any byte moved, so done stands and the same range is retried.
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
    // Zero is end of file; out then keeps the bytes already read.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace platform::common
