// The program's one OpenGL window: open (class, display mode, window, context, GL state),
// resize, and close in reverse order. Every failure shows its fixed message.
#pragma once

#include <GL/gl.h>

#include "platform/platform.h"

// The window and its contexts: made once at start, released at exit.
struct Presentation {
  platform::WindowHandle glWindow = 0;
  platform::DeviceContext glDeviceContext = 0;
  platform::RenderContext glRenderContext = 0;
  bool fullscreen = false;  // the display mode was switched for the window
};
extern Presentation presentation;

// procedure receives the window's messages; imageFolder (ending in a separator) is where the
// textured build reads its images.
bool openGlWindow(const char* title, int width, int height, int bits, bool fullscreenRequested,
                  platform::WindowStyle style, platform::WindowHandle parent,
                  platform::WindowProcedure procedure, const char* imageFolder);
void closeGlWindow();
void resizeViewport(int width, int height);
bool initRenderState(const char* imageFolder);
// The start of every frame's drawing: clears colour and depth and leaves the model-view matrix
// a translation by (0, 0, -1), which the renderer draws from without clearing again.
void beginGlFrame();
