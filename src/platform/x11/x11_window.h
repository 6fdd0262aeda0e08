// What the X11 backend keeps of each of its own windows (the map of them is in x11_state.h),
// shared by the window and GLX files. Private to src/platform/x11.
#pragma once

#include <GL/glx.h>
#include <X11/Xlib.h>

#include "platform/platform.h"

namespace platform::x11 {

struct WindowRecord {
  WindowProcedure procedure = nullptr;
  Colormap colormap = 0;
  GLXFBConfig config = nullptr;  // the format the window was created with
  bool destroyed = false;        // destroyed from outside (a preview host going away)
  int width = 0, height = 0;
  bool mapped = false;
  // A child window fills its host (a preview's): it follows the host's size, and counts as
  // minimised while the host is unmapped. 0 for other windows.
  Window host = 0;
  bool hostMapped = true;
  // Mapping makes the window viewable at once: its parent was viewable when it was made and no
  // window manager redirects maps on the parent.
  bool viewableOnMap = false;
};

// The record of one of our windows; null for any other window.
WindowRecord* recordOf(Window w);

// The framebuffer configuration windows are created with: double-buffered RGBA with a depth
// buffer, 8 bits per channel where the server offers it.
GLXFBConfig chooseWindowConfig(Display* d);

// Whether the GL implementation can render a window of width x height of that configuration
// within reason: no side beyond its maximum viewport and renderbuffer sizes, and no more
// pixels than a bound that keeps its buffers to a few hundred megabytes.
bool fitsRenderer(Display* d, GLXFBConfig config, int width, int height);

}  // namespace platform::x11
