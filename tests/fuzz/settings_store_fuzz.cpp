// Fuzzes the settings store's file reader: any bytes must read without fault, and what was read
// must write out as text that reads back to the same keys and values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/posix/settings_store_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::posix;
  StoreHive hive;
  parseStore(reinterpret_cast<const char*>(data), size, hive);
  const std::string text = formatStore(hive);
  StoreHive again;
  if (!parseStore(text.data(), text.size(), again)) std::abort();
  if (formatStore(again) != text) std::abort();
  if (again.keys.size() != hive.keys.size()) std::abort();
  for (std::size_t k = 0; k < hive.keys.size(); ++k) {
    const StoreFileKey& a = hive.keys[k];
    const StoreFileKey& b = again.keys[k];
    if (a.path != b.path || a.values.size() != b.values.size()) std::abort();
    for (std::size_t v = 0; v < a.values.size(); ++v)
      if (a.values[v].name != b.values[v].name || a.values[v].type != b.values[v].type ||
          a.values[v].data != b.values[v].data)
        std::abort();
  }
  return 0;
}
