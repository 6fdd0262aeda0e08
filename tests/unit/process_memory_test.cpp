// The X11 backend's preparation of the process: large buffers fault in huge pages where the
// system offers them on request, and a freed buffer serves the next one.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/platform.h"

namespace {

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// True when the kernel gives huge pages to memory that asks for them.
bool hugePagesOnRequest() {
  std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  std::getline(setting, line);
  return line.find("[always]") != std::string::npos || line.find("[madvise]") != std::string::npos;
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

TEST(ProcessMemoryTest, LargeBuffersFaultInHugePagesAndAreReused) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator does not use the C library's heap";
#endif
  if (!hugePagesOnRequest()) GTEST_SKIP() << "this system gives no huge pages on request";
  platform::prepareProcess();
  constexpr std::size_t kSize = 16u << 20;  // 4096 pages of 4 KiB
  const long first = faultsToFill(kSize);
  EXPECT_GE(first, 0);
  EXPECT_LT(first, 4096 / 4);
  EXPECT_LT(faultsToFill(kSize), 16);  // the freed buffer is still in the heap
}

}  // namespace
