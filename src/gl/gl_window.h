// The program's one OpenGL window: open (class, display mode, window, context, GL state),
// resize, and close in reverse order. Every failure shows its fixed message.
#pragma once

#include "platform/platform.h"

extern platform::WindowHandle glWindow;
extern platform::DeviceContext glDeviceContext;
extern platform::RenderContext glRenderContext;
extern bool fullscreen;

bool openGlWindow(const char* title, int width, int height, int bits, bool fullscreenRequested,
                  platform::WindowStyle style, platform::WindowHandle parent);
void closeGlWindow();
void resizeViewport(int width, int height);
bool initRenderState();
