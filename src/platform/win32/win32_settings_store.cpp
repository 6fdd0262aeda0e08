// The settings store on Win32: keys and values under the current user's registry hive.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/win32_state.h"

namespace platform {
namespace {

HKEY hkeyOf(StoreKey key) { return reinterpret_cast<HKEY>(key); }

using win32::win32State;

// Turns a registry error code into the sentence storeErrorText returns. A code the system has no
// text for, or one whose text overflows reason, is given as its number.
void rememberError(LONG code) {
  char reason[200] = "";
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                      static_cast<DWORD>(code), 0, reason, sizeof reason, nullptr))
    wsprintfA(reason, "error %ld", code);
  // The system's text ends with a line break that a message box does not need.
  char* end = reason + lstrlenA(reason);
  while (end > reason && (end[-1] == '\n' || end[-1] == '\r')) *--end = '\0';
  // Fits the 256-byte storeErrorText: 35 characters of fixed text, at most 199 of reason and the
  // terminator make 235.
  wsprintfA(win32State.storeErrorText, "The registry refused the change (%s).", reason);
}

}  // namespace

StoreKey openStoreKey(const char* keyPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return 0;
  return reinterpret_cast<StoreKey>(key);
}

StoreKey createStoreKey(const char* keyPath) {
  HKEY key = nullptr;
  char emptyClass[] = "";
  const LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, emptyClass,
                                      REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
  if (result != ERROR_SUCCESS) {
    // With no handle to mark as failed, the 0 returned and this text are the only report.
    rememberError(result);
    return 0;
  }
  return reinterpret_cast<StoreKey>(key);
}

bool queryStoreValue(StoreKey key, const char* name, void* data, std::uint32_t capacity,
                     std::uint32_t* size) {
  DWORD length = capacity;
  const LONG result = RegQueryValueExA(hkeyOf(key), name, nullptr, nullptr,
                                       static_cast<BYTE*>(data), &length);
  if (size) *size = length;
  return result == ERROR_SUCCESS;
}

bool setStoreValue(StoreKey key, const char* name, StoreValueType type, const void* data,
                   std::uint32_t size) {
  const LONG result = RegSetValueExA(hkeyOf(key), name, 0, static_cast<DWORD>(type),
                                     static_cast<const BYTE*>(data), size);
  if (result == ERROR_SUCCESS) return true;
  rememberError(result);
  // The mark outlasts later successful writes to this key: if the second of three writes fails,
  // closeStoreKey still returns false.
  win32State.failedStoreKey = hkeyOf(key);
  return false;
}

// Returns whether the writes through this key went in; 0 counts as saved, as nothing was written
// through it.
bool closeStoreKey(StoreKey key) {
  if (!key) return true;
  const bool saved = win32State.failedStoreKey != hkeyOf(key);
  // Cleared because the system may give a closed key's handle value to a key opened later, which
  // would then be reported as failed.
  if (!saved) win32State.failedStoreKey = nullptr;
  RegCloseKey(hkeyOf(key));
  return saved;
}

// Points into the shared record, so the next failed create or write overwrites the text; a success
// leaves the old text in place.
const char* storeErrorText() { return win32State.storeErrorText; }

// The registry has no file of its own that a save could find damaged.
const char* storeNoticeText() { return ""; }

}  // namespace platform
