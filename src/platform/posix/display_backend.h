// The display backends a Linux program can run on (X11 and Wayland), as tables of the functions
// each one defines, and the one chosen for this run. The platform functions of windows,
// messages, GL contexts and the display mode go to the chosen backend; everything else a POSIX
// backend does (time, signals, settings, pictures, glyphs, boxes and dialogs) is shared.
// Private to src/platform.
#pragma once

#include "platform/platform.h"

namespace platform::posix {

// What a display backend defines: each entry behaves as the platform function of its name.
struct DisplayBackend {
  const char* name;
  // Opens the display for this run; false, with the reason on standard error, when it can't.
  bool (*connect)();
  // What the backend does once GTK has started on its display (X11 takes back its error
  // handlers, which GTK replaces); called by the dialog module.
  void (*claimErrorHandlers)();

  // Windows, messages, the cursor and the covers over other monitors
  bool (*registerWindowClass)(const char*, WindowProcedure);
  bool (*unregisterWindowClass)(const char*);
  void (*adjustWindowRect)(WindowStyle, int&, int&);
  WindowHandle (*createWindow)(const char*, const char*, WindowStyle, int, int, WindowHandle);
  bool (*destroyWindow)(WindowHandle);
  DeviceContext (*getDeviceContext)(WindowHandle);
  bool (*releaseDeviceContext)(WindowHandle, DeviceContext);
  void (*showWindow)(WindowHandle);
  void (*setWindowTitle)(WindowHandle, const char*);
  bool (*reachesOtherWindows)();
  WindowHandle (*desktopWindow)();
  bool (*getClientSize)(WindowHandle, int&, int&);
  HostWindowState (*hostWindowState)(WindowHandle);
  bool (*peekMessage)(Message&);
  void (*dispatchMessage)(const Message&);
  std::intptr_t (*defaultWindowProcedure)(WindowHandle, unsigned, std::uintptr_t, std::intptr_t);
  void (*postQuitMessage)(int);
  void (*showCursor)(bool);
  void (*holdOffScreenBlanking)(bool);
  void (*coverOtherMonitors)(WindowHandle);
  void (*uncoverOtherMonitors)();

  // GL contexts
  bool (*openGlAvailable)();
  int (*choosePixelFormat)(DeviceContext, const PixelFormatRequest&);
  bool (*setPixelFormat)(DeviceContext, int);
  RenderContext (*createRenderContext)(DeviceContext);
  bool (*makeCurrent)(DeviceContext, RenderContext);
  bool (*deleteRenderContext)(RenderContext);
  bool (*swapBuffers)(DeviceContext);

  // The display mode
  bool (*changeDisplayMode)(int, int, int);
  void (*restoreDisplayMode)();
  bool (*displayModesFixed)();
};

// The table of the display backend whose functions (display_backend_functions.inc) are
// declared in the namespace where this is written, named name.
#define VANTOREL_DISPLAY_BACKEND_TABLE(name)                                                    \
  {                                                                                             \
    name, connect, claimErrorHandlers, registerWindowClass, unregisterWindowClass,              \
        adjustWindowRect, createWindow, destroyWindow, getDeviceContext, releaseDeviceContext,  \
        showWindow, setWindowTitle, reachesOtherWindows, desktopWindow, getClientSize,          \
        hostWindowState, peekMessage, dispatchMessage, defaultWindowProcedure, postQuitMessage, \
        showCursor, holdOffScreenBlanking, coverOtherMonitors, uncoverOtherMonitors,            \
        openGlAvailable, choosePixelFormat, setPixelFormat, createRenderContext, makeCurrent,   \
        deleteRenderContext, swapBuffers, changeDisplayMode, restoreDisplayMode,                \
        displayModesFixed                                                                       \
  }

// The backend this run uses: chosen once by prepareProcess, X11 until then.
const DisplayBackend& chosenDisplayBackend();

}  // namespace platform::posix
