// GL rendering contexts on WGL: the pixel format is chosen and set on the window's device
// context before its context is made.
#include <windows.h>

#include "platform/platform.h"

namespace platform {
namespace {

// The descriptor of the last choosePixelFormat; setPixelFormat hands it on with the index.
PIXELFORMATDESCRIPTOR pixelFormat;

}  // namespace

int choosePixelFormat(DeviceContext dc, const PixelFormatRequest& request) {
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
  return SetPixelFormat(reinterpret_cast<HDC>(dc), format, &pixelFormat) != 0;
}

bool openGlAvailable() {
  // The screen's own device context lists every pixel format the display offers.
  const HDC screen = GetDC(nullptr);
  if (!screen) return false;
  PIXELFORMATDESCRIPTOR format{};
  const int count = DescribePixelFormat(screen, 1, sizeof format, &format);
  bool found = false;
  for (int i = 1; i <= count && !found; ++i)
    found = DescribePixelFormat(screen, i, sizeof format, &format) &&
            (format.dwFlags & PFD_SUPPORT_OPENGL) && (format.dwFlags & PFD_DRAW_TO_WINDOW);
  ReleaseDC(nullptr, screen);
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
