// How the process takes memory on Linux: the heap prepared for the start's large buffers.
// Private to the POSIX backends.
#pragma once

namespace platform::posix {

// Prepares the heap to be filled in huge pages and to keep freed buffers; once per process,
// before the first large allocation.
void prepareHeap();

}  // namespace platform::posix
