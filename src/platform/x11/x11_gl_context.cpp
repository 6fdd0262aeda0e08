// GL rendering contexts on GLX: the pixel format is the one the window was created with.
#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>

#include "platform/platform.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_state.h"
#include "platform/x11/x11_window.h"

namespace platform::x11 {
namespace {

const int kConfigAttributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                                 GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True,
                                 GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1, GLX_BLUE_SIZE, 1,
                                 GLX_DEPTH_SIZE, 16, None};

// Windows with more pixels than this are refused whatever the GL implementation accepts: an
// 8K screen (7680 x 4320) fits, while a software renderer would take gigabytes for a
// 16384 x 16384 window (a colour buffer of 1 GiB each, and a depth buffer).
constexpr long long kMaxWindowPixels = 1LL << 25;

// The largest side the GL implementation renders for windows of this configuration: the
// smaller of its maximum viewport and renderbuffer sizes, asked of a throwaway context on an
// unmapped 1 x 1 window. 0 when it can't be found out (the context then fails on its own).
int queryMaxRenderSide(Display* d, GLXFBConfig config) {
  XVisualInfo* visual = glXGetVisualFromFBConfig(d, config);
  if (!visual) return 0;
  XSetWindowAttributes attributes{};
  attributes.colormap = XCreateColormap(d, DefaultRootWindow(d), visual->visual, AllocNone);
  beginErrorTrap();
  const Window probe = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, visual->depth,
                                     InputOutput, visual->visual, CWColormap, &attributes);
  XFree(visual);
  GLXContext context = glXCreateNewContext(d, config, GLX_RGBA_TYPE, nullptr, True);
  const GLXContext previous = glXGetCurrentContext();
  const GLXDrawable previousDraw = glXGetCurrentDrawable();
  const GLXDrawable previousRead = glXGetCurrentReadDrawable();
  GLint viewport[2] = {0, 0}, renderbuffer = 0;
  if (context && glXMakeContextCurrent(d, probe, probe, context)) {
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);  // 0 where not known
    while (glGetError() != GL_NO_ERROR) {
    }
    glXMakeContextCurrent(d, previousDraw, previousRead, previous);
  }
  if (context) glXDestroyContext(d, context);
  XDestroyWindow(d, probe);
  XFreeColormap(d, attributes.colormap);
  endErrorTrap();
  int side = std::min(viewport[0], viewport[1]);
  if (renderbuffer > 0) side = std::min(side, static_cast<int>(renderbuffer));
  return side > 0 ? side : 0;
}

}  // namespace

bool fitsRenderer(Display* d, GLXFBConfig config, int width, int height) {
  if (static_cast<long long>(width) * height > kMaxWindowPixels) return false;
  // Every implementation renders viewports as large as the screen it shows on; only a larger
  // window needs asking (which costs a context, so it is asked once).
  const int screen = DefaultScreen(d);
  if (width <= DisplayWidth(d, screen) && height <= DisplayHeight(d, screen)) return true;
  int& maxSide = x11State.maxRenderSide;
  if (maxSide < 0) maxSide = queryMaxRenderSide(d, config);
  return maxSide == 0 || (width <= maxSide && height <= maxSide);
}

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

bool openGlAvailable() {
  Display* d = display();
  int errorBase = 0, eventBase = 0;
  // Without the extension libGL has nothing to ask the server: check before any other GLX call.
  if (!d || !glXQueryExtension(d, &errorBase, &eventBase)) return false;
  return chooseWindowConfig(d) != nullptr;
}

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
  beginErrorTrap();
  GLXContext context = glXCreateNewContext(d, record->config, GLX_RGBA_TYPE, nullptr, True);
  if (!endErrorTrap() || !context) return 0;
  const RenderContext id = x11State.nextContextId++;
  x11State.contexts[id] = context;
  return id;
}

bool makeCurrent(DeviceContext dc, RenderContext rc) {
  Display* d = display();
  if (!d) return false;
  if (dc == 0 && rc == 0) return glXMakeContextCurrent(d, None, None, nullptr) == True;
  auto context = x11State.contexts.find(rc);
  WindowRecord* record = recordOf(static_cast<Window>(dc));
  if (context == x11State.contexts.end() || !record || record->destroyed) return false;
  beginErrorTrap();
  const Bool ok = glXMakeContextCurrent(d, static_cast<GLXDrawable>(dc),
                                        static_cast<GLXDrawable>(dc), context->second);
  return endErrorTrap() && ok == True;
}

bool deleteRenderContext(RenderContext rc) {
  Display* d = display();
  auto context = x11State.contexts.find(rc);
  if (!d || context == x11State.contexts.end()) return false;
  glXDestroyContext(d, context->second);
  x11State.contexts.erase(context);
  return true;
}

bool swapBuffers(DeviceContext dc) {
  Display* d = display();
  WindowRecord* record = d ? recordOf(static_cast<Window>(dc)) : nullptr;
  if (!record || record->destroyed) return false;
  glXSwapBuffers(d, static_cast<GLXDrawable>(dc));
  return true;
}

}  // namespace platform::x11
