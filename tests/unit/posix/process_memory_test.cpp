// The X11 backend's preparation of the process: large heap buffers lie in memory that asks for
// huge pages, and a freed buffer serves the next one.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/platform.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTOREL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VANTOREL_ASAN 1
#endif

namespace {

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The VmFlags of the mapping that holds address, from /proc/self/smaps; empty if none does.
std::string mappingFlags(const void* address) {
  const auto where = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t begin = 0, end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> begin >> dash >> end && dash == '-') {
      inside = begin <= where && where < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line + ' ';
    }
  }
  return "";
}

// Touches every 4 KiB page of a fresh heap buffer; returns the faults that took.
long faultsToFill(std::size_t size) {
  auto* buffer = static_cast<volatile char*>(std::malloc(size));
  if (!buffer) return -1;
  const long before = minorFaults();
  for (std::size_t i = 0; i < size; i += 4096) buffer[i] = 1;
  const long faults = minorFaults() - before;
  std::free(const_cast<char*>(buffer));
  return faults;
}

TEST(ProcessMemoryTest, LargeBuffersAskForHugePagesAndAreReused) {
#if defined(VANTOREL_ASAN)
  GTEST_SKIP() << "the sanitizer's allocator does not use the C library's heap";
#endif
  platform::prepareProcess(false);
  constexpr std::size_t kSize = 16u << 20;
  void* buffer = std::malloc(kSize);
  ASSERT_NE(buffer, nullptr);
  // Whether the kernel then has a huge page to give is up to it; the advice is ours.
  EXPECT_NE(mappingFlags(static_cast<char*>(buffer) + kSize / 2).find(" hg "), std::string::npos);
  std::free(buffer);

  ASSERT_GE(faultsToFill(kSize), 0);  // the first fill brings the pages in
  EXPECT_LT(faultsToFill(kSize), 16);  // the freed buffer is still in the heap, its pages too
}

}  // namespace
