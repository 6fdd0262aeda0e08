// The settings store on Win32: keys and values under the current user's registry hive.
#include <windows.h>

#include "platform/platform.h"

namespace platform {
namespace {

HKEY hkeyOf(StoreKey key) { return reinterpret_cast<HKEY>(key); }

}  // namespace

StoreKey openStoreKey(const char* keyPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return 0;
  return reinterpret_cast<StoreKey>(key);
}

// Opens the key if it exists and otherwise creates it along with missing parents. KEY_WRITE grants
// no right to query values, so reading needs a handle from openStoreKey.
StoreKey createStoreKey(const char* keyPath) {
  HKEY key = nullptr;
  char emptyClass[] = "";
  if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, emptyClass, REG_OPTION_NON_VOLATILE,
                      KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return 0;
  return reinterpret_cast<StoreKey>(key);
}

bool queryStoreValue(StoreKey key, const char* name, void* data, std::uint32_t capacity,
                     std::uint32_t* size) {
  DWORD length = capacity;
  const LONG result = RegQueryValueExA(hkeyOf(key), name, nullptr, nullptr,
                                       static_cast<BYTE*>(data), &length);
  // Set on failure too: a 10-byte value read into a 4-byte buffer returns false with 10 here, the
  // capacity a second call needs.
  if (size) *size = length;
  return result == ERROR_SUCCESS;
}

bool setStoreValue(StoreKey key, const char* name, StoreValueType type, const void* data,
                   std::uint32_t size) {
  // The enumerators of StoreValueType must equal the registry's own type codes, since the cast
  // passes them on unconverted.
  return RegSetValueExA(hkeyOf(key), name, 0, static_cast<DWORD>(type),
                        static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

// Ignores 0, the result of a failed open or create.
void closeStoreKey(StoreKey key) {
  if (key) RegCloseKey(hkeyOf(key));
}

}  // namespace platform
