// GL rendering contexts on GLX: the pixel format is the one the window was created with.
#include <GL/glx.h>

#include <map>

#include "platform/platform.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_window.h"

namespace platform {
namespace x11 {
namespace {

const int kConfigAttributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                                 GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True,
                                 GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1, GLX_BLUE_SIZE, 1,
                                 GLX_DEPTH_SIZE, 16, None};

}  // namespace

GLXFBConfig chooseWindowConfig(Display* d) {
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(d, DefaultScreen(d), kConfigAttributes, &count);
  if (!configs || count == 0) return nullptr;
  // Prefer 8 bits per channel; glXChooseFBConfig already sorts by the best match.
  GLXFBConfig chosen = configs[0];
  for (int i = 0; i < count; ++i) {
    int red = 0;
    glXGetFBConfigAttrib(d, configs[i], GLX_RED_SIZE, &red);
    XVisualInfo* visual = glXGetVisualFromFBConfig(d, configs[i]);
    const bool usable = visual != nullptr;
    if (visual) XFree(visual);
    if (usable && red == 8) {
      chosen = configs[i];
      break;
    }
  }
  XFree(configs);
  return chosen;
}


}  // namespace x11

namespace {

using x11::display;
using x11::recordOf;
using x11::WindowRecord;

std::map<RenderContext, GLXContext> contexts;
RenderContext nextContextId = 1;

}  // namespace

int choosePixelFormat(DeviceContext dc, const PixelFormatRequest& request) {
  Display* d = display();
  WindowRecord* record = d ? recordOf(static_cast<Window>(dc)) : nullptr;
  if (!record || !record->config) return 0;
  int doubleBuffer = 0, depth = 0;
  glXGetFBConfigAttrib(d, record->config, GLX_DOUBLEBUFFER, &doubleBuffer);
  glXGetFBConfigAttrib(d, record->config, GLX_DEPTH_SIZE, &depth);
  if (request.doubleBuffer && !doubleBuffer) return 0;
  if (depth < request.depthBits) return 0;
  // Colour depth is a preference only: the window's visual already carries the screen's depth.
  return 1;
}

bool setPixelFormat(DeviceContext dc, int format) {
  return format == 1 && recordOf(static_cast<Window>(dc)) != nullptr;
}

RenderContext createRenderContext(DeviceContext dc) {
  Display* d = display();
  WindowRecord* record = d ? recordOf(static_cast<Window>(dc)) : nullptr;
  if (!record) return 0;
  x11::beginErrorTrap();
  GLXContext context = glXCreateNewContext(d, record->config, GLX_RGBA_TYPE, nullptr, True);
  if (!x11::endErrorTrap() || !context) return 0;
  const RenderContext id = nextContextId++;
  contexts[id] = context;
  return id;
}

bool makeCurrent(DeviceContext dc, RenderContext rc) {
  Display* d = display();
  if (!d) return false;
  if (dc == 0 && rc == 0) return glXMakeContextCurrent(d, None, None, nullptr) == True;
  auto context = contexts.find(rc);
  WindowRecord* record = recordOf(static_cast<Window>(dc));
  if (context == contexts.end() || !record || record->destroyed) return false;
  x11::beginErrorTrap();
  const Bool ok = glXMakeContextCurrent(d, static_cast<GLXDrawable>(dc),
                                        static_cast<GLXDrawable>(dc), context->second);
  return x11::endErrorTrap() && ok == True;
}

bool deleteRenderContext(RenderContext rc) {
  Display* d = display();
  auto context = contexts.find(rc);
  if (!d || context == contexts.end()) return false;
  glXDestroyContext(d, context->second);
  contexts.erase(context);
  return true;
}

bool swapBuffers(DeviceContext dc) {
  Display* d = display();
  WindowRecord* record = d ? recordOf(static_cast<Window>(dc)) : nullptr;
  if (!record || record->destroyed) return false;
  glXSwapBuffers(d, static_cast<GLXDrawable>(dc));
  return true;
}

// GLX's own font lists (glXUseXFont) need the core X fonts and mis-build the space glyph, so
// the portable code compiles the lists from FreeType's bitmaps instead.
bool buildGlyphLists(DeviceContext, const char*, bool, int, int, int, unsigned) { return false; }

}  // namespace platform
