// GL contexts on Wayland through EGL: a compatibility-profile OpenGL context drawing into one
// EGL window surface per surface of a window. A saver's window draws into its first surface;
// each swap copies that frame to its other outputs' surfaces.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <wayland-egl.h>

#include <cstring>
#include <vector>

#include "platform/wayland/wayland_backend.h"
#include "platform/wayland/wayland_state.h"

namespace platform::wayland {
namespace {

EGLDisplay eglDisplay() {
  WaylandState& state = waylandState;
  if (state.eglTried) return state.eglDisplay;
  state.eglTried = true;
  wl_display* d = display();
  if (!d) return EGL_NO_DISPLAY;
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay egl = getPlatformDisplay ? getPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, d, nullptr)
                                      : eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(d));
  EGLint major = 0, minor = 0;
  if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, &major, &minor) ||
      !eglBindAPI(EGL_OPENGL_API))
    return EGL_NO_DISPLAY;
  state.eglDisplay = egl;
  return egl;
}

// The config setPixelFormat chose for a window (by its 1-based index in choosePixelFormat's list).
EGLConfig configOf(int format) {
  const auto& configs = waylandState.configs;
  return format >= 1 && static_cast<std::size_t>(format) <= configs.size() ? configs[format - 1]
                                                                           : nullptr;
}

// Draws the frame in copyTexture (sourceWidth x sourceHeight) over the whole of the current
// surface, its middle cut to the surface's shape rather than stretched, leaving GL's state as
// it was.
void drawCopy(int width, int height, int sourceWidth, int sourceHeight) {
  const double sourceAspect = static_cast<double>(sourceWidth) / sourceHeight;
  const double aspect = static_cast<double>(width) / height;
  // The part of the frame shown, in texture coordinates.
  float s0 = 0, s1 = 1, t0 = 0, t1 = 1;
  if (aspect > sourceAspect) {
    const float keep = static_cast<float>(sourceAspect / aspect);
    t0 = 0.5f - keep / 2;
    t1 = 0.5f + keep / 2;
  } else {
    const float keep = static_cast<float>(aspect / sourceAspect);
    s0 = 0.5f - keep / 2;
    s1 = 0.5f + keep / 2;
  }
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, waylandState.copyTexture);
  glColor3f(1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(s0, t0); glVertex2f(-1, -1);
  glTexCoord2f(s1, t0); glVertex2f(1, -1);
  glTexCoord2f(s1, t1); glVertex2f(1, 1);
  glTexCoord2f(s0, t1); glVertex2f(-1, 1);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

// The first surface's frame, shown on the window's other surfaces too.
void copyToOtherSurfaces(WindowRecord& record, EGLContext context) {
  WaylandState& state = waylandState;
  SurfaceRecord& first = record.surfaces.front();
  if (state.copyTexture == 0) glGenTextures(1, &state.copyTexture);
  GLint previousTexture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
  glBindTexture(GL_TEXTURE_2D, state.copyTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glReadBuffer(GL_BACK);
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, first.width, first.height, 0);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
  for (std::size_t i = 1; i < record.surfaces.size(); ++i) {
    SurfaceRecord& other = record.surfaces[i];
    if (other.eglSurface == EGL_NO_SURFACE || other.width <= 0) continue;
    if (!eglMakeCurrent(state.eglDisplay, other.eglSurface, other.eglSurface, context)) continue;
    eglSwapInterval(state.eglDisplay, 0);
    drawCopy(other.width, other.height, first.width, first.height);
    eglSwapBuffers(state.eglDisplay, other.eglSurface);
  }
  eglMakeCurrent(state.eglDisplay, first.eglSurface, first.eglSurface, context);
}

}  // namespace

bool createEglSurface(const WindowRecord& window, SurfaceRecord& surface) {
  const int width = surface.width > 0 ? surface.width : window.requestedWidth;
  const int height = surface.height > 0 ? surface.height : window.requestedHeight;
  surface.eglWindow = wl_egl_window_create(surface.surface, width, height);
  if (!surface.eglWindow) return false;
  surface.eglSurface = eglCreateWindowSurface(
      waylandState.eglDisplay, window.config,
      reinterpret_cast<EGLNativeWindowType>(surface.eglWindow), nullptr);
  if (surface.eglSurface != EGL_NO_SURFACE) return true;
  wl_egl_window_destroy(surface.eglWindow);
  surface.eglWindow = nullptr;
  return false;
}

void destroyEglSurface(SurfaceRecord& surface) {
  WaylandState& state = waylandState;
  if (surface.eglSurface != EGL_NO_SURFACE) {
    if (eglGetCurrentSurface(EGL_DRAW) == surface.eglSurface)
      eglMakeCurrent(state.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(state.eglDisplay, surface.eglSurface);
    surface.eglSurface = EGL_NO_SURFACE;
  }
  if (surface.eglWindow) wl_egl_window_destroy(surface.eglWindow);
  surface.eglWindow = nullptr;
}

void resizeEglSurface(SurfaceRecord& surface) {
  if (surface.eglWindow) wl_egl_window_resize(surface.eglWindow, surface.width, surface.height, 0, 0);
}

void rebindCurrent(WindowHandle window) {
  WaylandState& state = waylandState;
  WindowRecord* record = recordOf(window);
  if (!record || state.currentWindow != window || record->surfaces.empty()) return;
  auto context = state.contexts.find(state.current);
  if (context == state.contexts.end()) return;
  EGLSurface surface = record->surfaces.front().eglSurface;
  eglMakeCurrent(state.eglDisplay, surface, surface, context->second);
}

bool openGlAvailable() {
  EGLDisplay egl = eglDisplay();
  if (egl == EGL_NO_DISPLAY) return false;
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE,
                               EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  return eglChooseConfig(egl, attributes, &config, 1, &count) && count > 0;
}

int choosePixelFormat(DeviceContext dc, const PixelFormatRequest& request) {
  EGLDisplay egl = eglDisplay();
  if (egl == EGL_NO_DISPLAY || !recordOf(static_cast<WindowHandle>(dc))) return 0;
  const EGLint channel = request.colorBits >= 24 ? 8 : 5;
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT,
                               EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                               EGL_RED_SIZE, channel,
                               EGL_GREEN_SIZE, channel,
                               EGL_BLUE_SIZE, channel,
                               EGL_DEPTH_SIZE, request.depthBits,
                               EGL_NONE};
  // EGL lists the deepest colours first (10 bits a channel where offered) and the shallowest
  // depth buffers: take exactly the colour bits asked for with the deepest depth buffer, as
  // GLX's choice has them, so that a frame is the same on both.
  EGLint count = 0;
  if (!eglChooseConfig(egl, attributes, nullptr, 0, &count) || count == 0) return 0;
  std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
  if (!eglChooseConfig(egl, attributes, configs.data(), count, &count) || count == 0) return 0;
  EGLConfig chosen = configs[0];
  EGLint chosenDepth = -1;
  for (EGLint i = 0; i < count; ++i) {
    EGLint red = 0, green = 0, blue = 0, depth = 0;
    eglGetConfigAttrib(egl, configs[i], EGL_RED_SIZE, &red);
    eglGetConfigAttrib(egl, configs[i], EGL_GREEN_SIZE, &green);
    eglGetConfigAttrib(egl, configs[i], EGL_BLUE_SIZE, &blue);
    eglGetConfigAttrib(egl, configs[i], EGL_DEPTH_SIZE, &depth);
    if (red == channel && green == channel && blue == channel && depth > chosenDepth) {
      chosen = configs[i];
      chosenDepth = depth;
    }
  }
  waylandState.configs.push_back(chosen);
  return static_cast<int>(waylandState.configs.size());
}

bool setPixelFormat(DeviceContext dc, int format) {
  WindowRecord* record = recordOf(static_cast<WindowHandle>(dc));
  EGLConfig config = configOf(format);
  if (!record || !config || record->config) return false;
  record->config = config;
  for (SurfaceRecord& surface : record->surfaces)
    if (!createEglSurface(*record, surface)) return false;
  return true;
}

RenderContext createRenderContext(DeviceContext dc) {
  WindowRecord* record = recordOf(static_cast<WindowHandle>(dc));
  if (!record || !record->config) return 0;
  // No attributes: a desktop OpenGL context of the compatibility profile, where the fixed
  // pipeline, display lists and immediate mode the saver draws with are all there.
  EGLContext context =
      eglCreateContext(waylandState.eglDisplay, record->config, EGL_NO_CONTEXT, nullptr);
  if (context == EGL_NO_CONTEXT) return 0;
  const RenderContext id = waylandState.nextContextId++;
  waylandState.contexts[id] = context;
  return id;
}

bool makeCurrent(DeviceContext dc, RenderContext rc) {
  WaylandState& state = waylandState;
  if (dc == 0 && rc == 0) {
    state.current = 0;
    state.currentWindow = 0;
    return state.eglDisplay == EGL_NO_DISPLAY ||
           eglMakeCurrent(state.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  WindowRecord* record = recordOf(static_cast<WindowHandle>(dc));
  auto context = state.contexts.find(rc);
  if (!record || record->surfaces.empty() || context == state.contexts.end()) return false;
  EGLSurface surface = record->surfaces.front().eglSurface;
  if (surface == EGL_NO_SURFACE ||
      !eglMakeCurrent(state.eglDisplay, surface, surface, context->second))
    return false;
  // Swaps never wait for the compositor: a hidden surface would hold the frame loop for good.
  eglSwapInterval(state.eglDisplay, 0);
  state.current = rc;
  state.currentWindow = static_cast<WindowHandle>(dc);
  return true;
}

bool deleteRenderContext(RenderContext rc) {
  WaylandState& state = waylandState;
  auto context = state.contexts.find(rc);
  if (context == state.contexts.end()) return false;
  if (state.copyTexture && state.current == rc) {
    glDeleteTextures(1, &state.copyTexture);
    state.copyTexture = 0;
  }
  const bool ok = eglDestroyContext(state.eglDisplay, context->second);
  state.contexts.erase(context);
  if (state.current == rc) state.current = 0;
  return ok;
}

bool swapBuffers(DeviceContext dc) {
  WaylandState& state = waylandState;
  WindowRecord* record = recordOf(static_cast<WindowHandle>(dc));
  if (!record || record->surfaces.empty()) return false;
  SurfaceRecord& first = record->surfaces.front();
  if (first.eglSurface == EGL_NO_SURFACE) return false;
  // Shown nowhere: a frame would be copied and committed for nobody. The frame callback asked
  // for with the last one is still outstanding and says when to present again.
  if (record->hidden) {
    awaitFrameWhileHidden(static_cast<WindowHandle>(dc));
    return true;
  }
  if (record->surfaces.size() > 1 && state.currentWindow == static_cast<WindowHandle>(dc)) {
    auto context = state.contexts.find(state.current);
    if (context != state.contexts.end()) copyToOtherSurfaces(*record, context->second);
  }
  askForFrame(static_cast<WindowHandle>(dc));
  const bool ok = eglSwapBuffers(state.eglDisplay, first.eglSurface);
  first.presented = true;
  wl_display_flush(state.connection);
  return ok;
}

}  // namespace platform::wayland
