// The display mode on Win32: the full-screen show switches the primary monitor's mode, and the
// desktop gets its own mode back on every way out, a crash included.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/win32_state.h"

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

bool displayModesFixed() { return false; }

void restoreDisplayMode() {
  InterlockedExchange(&displayChanged, 0);
  ChangeDisplaySettingsA(nullptr, 0);
}

namespace win32 {

void restoreDisplayModeOnCrash() {
  if (filterInstalled) return;
  filterInstalled = true;
  previousFilter = SetUnhandledExceptionFilter(restoreDisplayOnCrash);
}

}  // namespace win32
}  // namespace platform
