// Process services on Win32: the tick count, sleeping, the program's path, and the display
// mode, which is given back to the desktop on every way out, a crash included.
#include <windows.h>

#include "platform/platform.h"

namespace platform {
namespace {

// The crash filter's state, kept out of the backend's record (win32_state.h): the filter is
// installed once for the process and chains to the one before it (a reset would make it chain
// to itself), and it reads displayChanged on whichever thread crashed, so that flag is changed
// by interlocked calls only.
volatile LONG displayChanged = 0;  // true while the display runs in a mode we asked for
// The filter that was in place before ours (the C runtime's, which turns some exceptions into
// signals); it still gets every exception.
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
bool filterInstalled = false;

// A crash skips the normal teardown: the desktop still gets its own mode back before the
// system's crash handling (or a debugger) takes over.
LONG WINAPI restoreDisplayOnCrash(EXCEPTION_POINTERS* exception) {
  if (InterlockedExchange(&displayChanged, 0)) ChangeDisplaySettingsA(nullptr, 0);
  return previousFilter ? previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool changeDisplayMode(int width, int height, int bits) {
  DEVMODEA dmScreenSettings;
  ZeroMemory(&dmScreenSettings, sizeof dmScreenSettings);
  dmScreenSettings.dmSize = sizeof dmScreenSettings;
  dmScreenSettings.dmPelsWidth = static_cast<DWORD>(width);
  dmScreenSettings.dmPelsHeight = static_cast<DWORD>(height);
  dmScreenSettings.dmBitsPerPel = static_cast<DWORD>(bits);
  dmScreenSettings.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  if (ChangeDisplaySettingsA(&dmScreenSettings, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL)
    return false;
  InterlockedExchange(&displayChanged, 1);
  return true;
}

void restoreDisplayMode() {
  InterlockedExchange(&displayChanged, 0);
  ChangeDisplaySettingsA(nullptr, 0);
}

bool prepareProcess() {
  if (filterInstalled) return true;
  filterInstalled = true;
  previousFilter = SetUnhandledExceptionFilter(restoreDisplayOnCrash);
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
