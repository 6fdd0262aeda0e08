// Process services on Win32: the process's preparation and its DPI awareness, the tick count,
// sleeping and the program's path.
#include <windows.h>

#include <shellscalingapi.h>

#include "platform/platform.h"
#include "platform/win32/win32_state.h"

namespace platform {

bool prepareProcess(bool) {
  win32::restoreDisplayModeOnCrash();
  return true;
}

// Declared here at run time rather than in the manifest, which would hold for the preview too
// (see saver.manifest). Each call is looked up by name, as each exists only from the Windows
// version noted: the program still starts on older ones and takes the best they offer.
// Per-monitor V2 also rescales the dialog's frame and controls when it is dragged onto a monitor
// of another scale; the last resort, system-wide awareness, keeps the main monitor's pixels
// real, and the show runs there. A process whose awareness is settled already (a compatibility
// setting the user chose) keeps it: every call then fails, and changes nothing.
void drawInRealPixels() {
  // Windows 10 1703 and later.
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  const HMODULE user32 = GetModuleHandleA("user32.dll");
  const auto setContext = reinterpret_cast<SetContext>(
      reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
  if (setContext && setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return;
  // Windows 8.1 and later.
  using SetAwareness = HRESULT(WINAPI*)(PROCESS_DPI_AWARENESS);
  if (const HMODULE shcore = LoadLibraryA("shcore.dll")) {
    const auto setAwareness = reinterpret_cast<SetAwareness>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
    const bool set = setAwareness && SUCCEEDED(setAwareness(PROCESS_PER_MONITOR_DPI_AWARE));
    FreeLibrary(shcore);
    if (set) return;
  }
  // Windows Vista and later.
  using SetAware = BOOL(WINAPI*)();
  const auto setAware = reinterpret_cast<SetAware>(
      reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")));
  if (setAware) setAware();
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
