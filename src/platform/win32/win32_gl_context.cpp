// GL rendering contexts on WGL: the pixel format is chosen and set on the window's device
// context before its context is made.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/win32_state.h"

namespace platform {

using win32::win32State;

int choosePixelFormat(DeviceContext dc, const PixelFormatRequest& request) {
  PIXELFORMATDESCRIPTOR& pixelFormat = win32State.pixelFormat;
  pixelFormat = PIXELFORMATDESCRIPTOR{};
  pixelFormat.nSize = sizeof(PIXELFORMATDESCRIPTOR);
  pixelFormat.nVersion = 1;
  pixelFormat.dwFlags =
      PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (request.doubleBuffer ? PFD_DOUBLEBUFFER : 0);
  pixelFormat.iPixelType = PFD_TYPE_RGBA;
  pixelFormat.cColorBits = static_cast<BYTE>(request.colorBits);
  pixelFormat.cDepthBits = static_cast<BYTE>(request.depthBits);
  pixelFormat.iLayerType = PFD_MAIN_PLANE;
  return ChoosePixelFormat(reinterpret_cast<HDC>(dc), &pixelFormat);
}

bool setPixelFormat(DeviceContext dc, int format) {
  return SetPixelFormat(reinterpret_cast<HDC>(dc), format, &win32State.pixelFormat) != 0;
}

bool openGlAvailable() {
  // Asked of a hidden window of our own, not of the screen's device context: under Wine, GL
  // set up on the desktop's context left a preview running on after its host had closed.
  const HWND probe = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
  if (!probe) return false;
  const HDC dc = GetDC(probe);
  bool found = false;
  if (dc) {
    PIXELFORMATDESCRIPTOR format{};
    const int count = DescribePixelFormat(dc, 1, sizeof format, &format);
    for (int i = 1; i <= count && !found; ++i)
      found = DescribePixelFormat(dc, i, sizeof format, &format) &&
              (format.dwFlags & PFD_SUPPORT_OPENGL) && (format.dwFlags & PFD_DRAW_TO_WINDOW);
    ReleaseDC(probe, dc);
  }
  DestroyWindow(probe);
  return found;
}

RenderContext createRenderContext(DeviceContext dc) {
  return reinterpret_cast<RenderContext>(wglCreateContext(reinterpret_cast<HDC>(dc)));
}

bool makeCurrent(DeviceContext dc, RenderContext rc) {
  return wglMakeCurrent(reinterpret_cast<HDC>(dc), reinterpret_cast<HGLRC>(rc)) != 0;
}

bool deleteRenderContext(RenderContext rc) {
  return wglDeleteContext(reinterpret_cast<HGLRC>(rc)) != 0;
}

bool swapBuffers(DeviceContext dc) { return SwapBuffers(reinterpret_cast<HDC>(dc)) != 0; }

}  // namespace platform
