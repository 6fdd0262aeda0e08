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
  bool cursorHidden = false;
};
extern Presentation presentation;

// What the saver asks of its window; the start values are a plain 32-bit window of no size.
struct GlWindowRequest {
  const char* title = "";
  int width = 0;  // client size in pixels
  int height = 0;
  int bits = 32;  // colour bits per pixel, of the display mode and of the pixel format
  bool fullscreenRequested = false;  // switch the display to width x height at bits
  platform::WindowStyle style = platform::WindowStyle::Overlapped;
  platform::WindowHandle parent = 0;             // the host's window a child goes inside
  platform::WindowProcedure procedure = nullptr;  // receives the window's messages
  const char* imageFolder = "";  // ends in a separator: where the textured build reads images
};
// Opens the window the request describes, its GL context current on this thread; false when a
// step failed, after showing that step's message.
bool openGlWindow(const GlWindowRequest& request);
void closeGlWindow();
void resizeViewport(int width, int height);
// The GL state every frame starts from, and the textured build's images from imageFolder; false
// when an image failed, whose path (as the texture set names it) goes to *failedImage if given.
bool initRenderState(const char* imageFolder, const char** failedImage = nullptr);
// The start of every frame's drawing: clears colour and depth and leaves the model-view matrix
// a translation by (0, 0, -1), which the renderer draws from without clearing again.
void beginGlFrame();
