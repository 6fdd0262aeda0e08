// How the saver's process takes memory on Linux. Starting a show allocates some tens of
// megabytes within a fraction of a second: the GL driver's shader compiler, the scene, the
// pictures and the textures. Each fresh 4 KiB page costs a fault when first touched, and on a
// virtual machine a fault costs microseconds, so page faults alone can take longer than the rest
// of the start. The heap is therefore prepared to be filled in 2 MiB pages where the system
// offers them on request, and freed buffers stay in it for the next use.
#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/posix/termination_signals.h"

namespace platform {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Room for what the main thread allocates during a start, with plenty to spare; only what is
// touched is used. (The GL driver's worker threads allocate from heaps of their own.)
constexpr std::size_t kHeapReserve = std::size_t{48} << 20;

}  // namespace

void prepareProcess() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  // A host may end the program while it is still starting (SIGTERM during the first frame):
  // the request waits for the loop, which then ends through the normal teardown.
  posix::installTerminationHandlers();
  // Large buffers come from the heap rather than from mappings of their own, and a freed one
  // stays there: the C library would otherwise unmap it and the next one would start as fresh
  // pages again.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // Grow the heap once by the reserve and ask for huge pages in it. Freed, the block joins the
  // free top of the heap, where the allocations that follow are carved from. Nothing here
  // touches its pages, and a system without huge pages on request simply ignores the advice.
  void* block = std::malloc(kHeapReserve);
  if (!block) return;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + kHeapReserve) & ~(kHugePage - 1);
  std::free(block);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace platform
