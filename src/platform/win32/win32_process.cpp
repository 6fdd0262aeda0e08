// Process services on Win32: the process's preparation, the tick count, sleeping and the
// program's path.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/win32_state.h"

namespace platform {

bool prepareProcess(bool) {
  win32::restoreDisplayModeOnCrash();
  return true;
}

void finishProcess() {}

std::uint32_t tickCount() { return GetTickCount(); }

void sleepMilliseconds(std::uint32_t milliseconds) { Sleep(milliseconds); }

bool moduleFileName(char* path, std::size_t capacity) {
  if (!path || capacity == 0) return false;
  const DWORD length = GetModuleFileNameA(nullptr, path, static_cast<DWORD>(capacity));
  // A path cut short to fit is no path.
  return length > 0 && length < capacity;
}

bool folderExists(const char* path) {
  if (!path) return false;
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace platform
