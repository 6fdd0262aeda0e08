// The Wayland backend's definitions of the platform functions that go to the chosen display
// backend (see posix/display_backend.h), each as the platform function of its name. Private to
// src/platform/wayland.
#pragma once

#include "platform/platform.h"

namespace platform::wayland {

// Connects to the compositor (wayland_display.cpp); false, with the reason on standard error,
// without one.
bool connect();
void claimErrorHandlers();

// Windows, messages, the cursor and the covers over other monitors (wayland_window.cpp)
bool registerWindowClass(const char* className, WindowProcedure procedure);
bool unregisterWindowClass(const char* className);
void adjustWindowRect(WindowStyle style, int& width, int& height);
WindowHandle createWindow(const char* className, const char* title, WindowStyle style, int width, int height, WindowHandle parent);
bool destroyWindow(WindowHandle window);
DeviceContext getDeviceContext(WindowHandle window);
bool releaseDeviceContext(WindowHandle window, DeviceContext dc);
void showWindow(WindowHandle window);
void setWindowTitle(WindowHandle window, const char* title);
bool reachesOtherWindows();
WindowHandle desktopWindow();
bool getClientSize(WindowHandle window, int& width, int& height);
HostWindowState hostWindowState(WindowHandle window);
bool peekMessage(Message& message);
void dispatchMessage(const Message& message);
std::intptr_t defaultWindowProcedure(WindowHandle window, unsigned kind, std::uintptr_t wParam, std::intptr_t lParam);
void postQuitMessage(int code);
void showCursor(bool visible);
void holdOffScreenBlanking(bool holdOff);
void coverOtherMonitors(WindowHandle show);
void uncoverOtherMonitors();

// GL contexts (wayland_gl_context.cpp)
bool openGlAvailable();
int choosePixelFormat(DeviceContext dc, const PixelFormatRequest& request);
bool setPixelFormat(DeviceContext dc, int format);
RenderContext createRenderContext(DeviceContext dc);
bool makeCurrent(DeviceContext dc, RenderContext rc);
bool deleteRenderContext(RenderContext rc);
bool swapBuffers(DeviceContext dc);

// The display mode (wayland_display_mode.cpp)
bool changeDisplayMode(int width, int height, int bits);
void restoreDisplayMode();
bool displayModesFixed();

}  // namespace platform::wayland
