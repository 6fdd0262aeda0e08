// The choice of a display backend, made once at start, and the platform functions that go to
// it: one table per backend (x11/x11_backend.cpp, wayland/wayland_backend.cpp), one pointer to
// the chosen one.
#include "platform/posix/display_backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/gl_shader_cache.h"
#include "platform/posix/process_memory.h"
#include "platform/posix/termination_signals.h"

namespace platform {
namespace x11 {
extern const posix::DisplayBackend kDisplayBackend;
}  // namespace x11
namespace wayland {
extern const posix::DisplayBackend kDisplayBackend;
}  // namespace wayland

namespace {

// Tests and benchmarks that never call prepareProcess get X11.
const posix::DisplayBackend* chosen = &x11::kDisplayBackend;

// The one place the display system is chosen (see prepareProcess in platform.h).
const posix::DisplayBackend* chooseDisplayBackend(bool drawsInForeignWindow) {
  const char* forced = std::getenv("VANTOREL_DISPLAY");
  if (forced && std::strcmp(forced, "wayland") == 0) return &wayland::kDisplayBackend;
  if (forced && std::strcmp(forced, "x11") == 0) return &x11::kDisplayBackend;
  if (forced && forced[0])
    std::fprintf(stderr, "vantorel: VANTOREL_DISPLAY is \"%s\", not x11 or wayland: ignored\n",
                 forced);
  const char* compositor = std::getenv("WAYLAND_DISPLAY");
  if (!drawsInForeignWindow && compositor && compositor[0]) return &wayland::kDisplayBackend;
  return &x11::kDisplayBackend;
}

}  // namespace

const posix::DisplayBackend& posix::chosenDisplayBackend() { return *chosen; }

// Every mode needs the display: without one, say so once here rather than let each mode fail
// later with a message about something else (a refused video mode, a dialog that never shows).
bool prepareProcess(bool drawsInForeignWindow) {
  // A host may end the program while it is still starting (SIGTERM during the first frame, or
  // while the server has yet to answer): the request waits for the loop, which then ends
  // through the normal teardown, or the wait's bound ends the process.
  posix::installTerminationHandlers();
  posix::prepareHeap();
  // Before the display: the GL driver starts with the first GL call and reads its switches then.
  posix::turnOffShaderCacheOnFullDisk();
  chosen = chooseDisplayBackend(drawsInForeignWindow);
  return chosen->connect();
}

void finishProcess() { posix::endIfTerminated(); }

// X servers and Wayland compositors hand their clients real pixels: nothing to opt out of.
void drawInRealPixels() {}

// Windows, messages, the cursor and the covers over other monitors

bool registerWindowClass(const char* className, WindowProcedure procedure) {
  return chosen->registerWindowClass(className, procedure);
}
bool unregisterWindowClass(const char* className) {
  return chosen->unregisterWindowClass(className);
}
void adjustWindowRect(WindowStyle style, int& width, int& height) {
  chosen->adjustWindowRect(style, width, height);
}
WindowHandle createWindow(const char* className, const char* title, WindowStyle style, int width,
                          int height, WindowHandle parent) {
  return chosen->createWindow(className, title, style, width, height, parent);
}
bool destroyWindow(WindowHandle window) { return chosen->destroyWindow(window); }
DeviceContext getDeviceContext(WindowHandle window) { return chosen->getDeviceContext(window); }
bool releaseDeviceContext(WindowHandle window, DeviceContext dc) {
  return chosen->releaseDeviceContext(window, dc);
}
void showWindow(WindowHandle window) { chosen->showWindow(window); }
void setWindowTitle(WindowHandle window, const char* title) {
  chosen->setWindowTitle(window, title);
}
bool reachesOtherWindows() { return chosen->reachesOtherWindows(); }
WindowHandle desktopWindow() { return chosen->desktopWindow(); }
bool getClientSize(WindowHandle window, int& width, int& height) {
  return chosen->getClientSize(window, width, height);
}
HostWindowState hostWindowState(WindowHandle window) { return chosen->hostWindowState(window); }
bool peekMessage(Message& message) { return chosen->peekMessage(message); }
void dispatchMessage(const Message& message) { chosen->dispatchMessage(message); }
std::intptr_t defaultWindowProcedure(WindowHandle window, unsigned kind, std::uintptr_t wParam,
                                     std::intptr_t lParam) {
  return chosen->defaultWindowProcedure(window, kind, wParam, lParam);
}
void postQuitMessage(int code) { chosen->postQuitMessage(code); }
void showCursor(bool visible) { chosen->showCursor(visible); }
void holdOffScreenBlanking(bool holdOff) { chosen->holdOffScreenBlanking(holdOff); }
void coverOtherMonitors(WindowHandle show) { chosen->coverOtherMonitors(show); }
void uncoverOtherMonitors() { chosen->uncoverOtherMonitors(); }

// GL contexts

bool openGlAvailable() { return chosen->openGlAvailable(); }
int choosePixelFormat(DeviceContext dc, const PixelFormatRequest& request) {
  return chosen->choosePixelFormat(dc, request);
}
bool setPixelFormat(DeviceContext dc, int format) { return chosen->setPixelFormat(dc, format); }
RenderContext createRenderContext(DeviceContext dc) { return chosen->createRenderContext(dc); }
bool makeCurrent(DeviceContext dc, RenderContext rc) { return chosen->makeCurrent(dc, rc); }
bool deleteRenderContext(RenderContext rc) { return chosen->deleteRenderContext(rc); }
bool swapBuffers(DeviceContext dc) { return chosen->swapBuffers(dc); }

// The display mode

bool changeDisplayMode(int width, int height, int bits) {
  return chosen->changeDisplayMode(width, height, bits);
}
void restoreDisplayMode() { chosen->restoreDisplayMode(); }
bool displayModesFixed() { return chosen->displayModesFixed(); }

}  // namespace platform
