// The per-user store's file: a text hive of keys and typed values, its reader and its writer.
// Used by the POSIX settings store (and the store's fuzz target).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::posix {

struct StoreFileValue {
  std::string name;
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
};

struct StoreFileKey {
  std::string path;
  std::vector<StoreFileValue> values;
};

// Everything the file holds: keys in file order, each name once (compared without case).
struct StoreHive {
  std::vector<StoreFileKey> keys;
};

// Nothing beyond this many bytes of the file is read, and a hive that would not fit is never
// written.
constexpr std::size_t kStoreFileLimit = 256 * 1024;
// The largest single value the store takes.
constexpr std::uint32_t kStoreValueLimit = 16 * 1024;

constexpr std::uint32_t kStoreTypeDword = 4;

// Reads text into hive line by line and stops at the first line that is not valid; what came
// before it is kept. A UTF-8 byte order mark at its start is skipped. A key or value named twice merges into the first (the later value wins).
// Returns true when the whole text was valid.
bool parseStore(const char* text, std::size_t size, StoreHive& hive);

// The file text for hive; parseStore reads it back to the same hive. Keys and values whose
// names the format can't hold must not be in it (see the two checks below).
std::string formatStore(const StoreHive& hive);

// A key path the file can hold: printable, no ']', no leading or trailing blank.
bool isValidKeyPath(const char* path);
// A value name the file can hold: printable, no '=', not starting with '[', '#' or ';', no
// leading or trailing blank.
bool isValidValueName(const char* name);

// Lookups that ignore ASCII case, like the registry's; null when absent.
StoreFileKey* findStoreKey(StoreHive& hive, const char* path);
StoreFileValue* findStoreValue(StoreFileKey& key, const char* name);

}  // namespace platform::posix
