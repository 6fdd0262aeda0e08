// Whole reads and writes on a POSIX file descriptor, carried on through interruptions and
// short transfers. Used by the POSIX backends' settings store and picture cache.
#pragma once

#include <cstddef>

namespace platform::common {

// Writes all count bytes; false on any error.
bool writeAll(int fd, const void* data, std::size_t count);
// Reads exactly count bytes; false on any error or an end of file before them.
bool readExactly(int fd, void* out, std::size_t count);

}  // namespace platform::common
