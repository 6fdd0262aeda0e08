// Everything the Win32 backend remembers between calls, in one record with start values, shared
// by the backend's files. Private to src/platform/win32 (and tests of the backend).
#pragma once

#include <windows.h>

#include <map>
#include <vector>

#include "platform/platform.h"

namespace platform::win32 {

// A reset (`win32State = {}`) forgets handles without closing them: a test resets only after
// it has destroyed what it made. The crash filter's state is not here (win32_display_mode.cpp).
struct Win32State {
  // Window classes, our windows, the message queue and the cursor (win32_window.cpp).
  std::map<ATOM, WindowProcedure> procedures;  // the procedure of each class, by its atom
  // Our child windows (a preview in its host's window), with their procedures. When the host's
  // process ends without destroying its window first, the system destroys our child without a
  // message to us; peekMessage then reports the child's destruction itself, and the child
  // counts as released from then on.
  std::map<HWND, WindowProcedure> children;
  std::map<HWND, WindowProcedure> goneChildren;
  // The message peekMessage took last, so that dispatching it runs the native translation and
  // dispatch on the real record (time, cursor point and all).
  MSG lastTaken = {};
  bool lastTakenValid = false;
  // The system counts hides and shows; we hide at most once, so one show undoes it.
  bool cursorHidden = false;
  // The black windows over the monitors other than the show's, and the show's window they
  // hand the pointer's motion and clicks to.
  std::vector<HWND> covers;
  HWND coveredShow = nullptr;

  // The descriptor of the last choosePixelFormat; setPixelFormat hands it on with the index
  // (win32_gl_context.cpp).
  PIXELFORMATDESCRIPTOR pixelFormat = {};

  // Message boxes and dialogs (win32_dialogs.cpp).
  DialogProcedure runningDialog = nullptr;  // a modal dialog runs one at a time

  // The settings store (win32_settings_store.cpp): the registry writes each value as it is set; a
  // key whose write failed reports it on close.
  HKEY failedStoreKey = nullptr;
  char storeErrorText[256] = "";
};

extern Win32State win32State;

// Installs, once, the crash filter that gives the desktop its own display mode back before the
// system's crash handling takes over (win32_display_mode.cpp).
void restoreDisplayModeOnCrash();

}  // namespace platform::win32
