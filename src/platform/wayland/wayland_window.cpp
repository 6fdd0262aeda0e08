// Windows, the message queue and the pointer on Wayland. A framed window is an xdg toplevel, the
// show's a full-screen one, and a saver's window a layer surface above everything on every
// output; the compositor's events become the messages the saver's window procedure expects.
// Nothing here can see another program's windows: there are no child windows and no desktop.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-cursor.h>
#include <wayland-egl.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "platform/posix/termination_signals.h"
#include "platform/wayland/wayland_backend.h"
#include "platform/wayland/wayland_protocols.h"
#include "platform/wayland/wayland_state.h"

namespace platform::wayland {
namespace {

constexpr int kMaxWindowSide = 32767;
constexpr const char* kAppId = "vantorel";

std::intptr_t packSize(int width, int height) {
  return static_cast<std::intptr_t>((width & 0xFFFF) | ((height & 0xFFFF) << 16));
}

// The window and surface record a Wayland surface belongs to.
SurfaceRecord* surfaceRecord(wl_surface* surface, WindowHandle* window = nullptr) {
  for (auto& [handle, record] : waylandState.windows)
    for (SurfaceRecord& s : record.surfaces)
      if (s.surface == surface) {
        if (window) *window = handle;
        return &s;
      }
  return nullptr;
}

// A new size from the compositor for one surface: its EGL window follows, and the first
// surface's size is the window's client size.
void sizeChanged(WindowHandle handle, SurfaceRecord& surface, int width, int height) {
  WindowRecord* record = recordOf(handle);
  if (!record || width <= 0 || height <= 0) return;
  surface.width = width;
  surface.height = height;
  resizeEglSurface(surface);
  if (&surface == &record->surfaces.front() &&
      (width != record->width || height != record->height)) {
    record->width = width;
    record->height = height;
    generate(handle, kMsgSize, 0, packSize(width, height));
  }
}

void presentBlack(SurfaceRecord& s);

// --- xdg toplevels

void onXdgSurfaceConfigure(void* data, xdg_surface* xdgSurface, std::uint32_t serial) {
  xdg_surface_ack_configure(xdgSurface, serial);
  WindowHandle handle = 0;
  SurfaceRecord* surface = surfaceRecord(static_cast<wl_surface*>(data), &handle);
  if (!surface) return;
  surface->configured = true;
  // A size of 0 leaves it to us: the size the window was made with.
  WindowRecord* record = recordOf(handle);
  const int width = surface->width > 0 ? surface->width : record->requestedWidth;
  const int height = surface->height > 0 ? surface->height : record->requestedHeight;
  surface->width = 0;  // so that sizeChanged sees the change
  sizeChanged(handle, *surface, width, height);
}
const xdg_surface_listener kXdgSurfaceListener = {onXdgSurfaceConfigure};

void onToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                         wl_array*) {
  // Applied with the surface's configure that follows.
  if (SurfaceRecord* surface = surfaceRecord(static_cast<wl_surface*>(data))) {
    surface->width = width;
    surface->height = height;
  }
}
void onToplevelClose(void* data, xdg_toplevel*) {
  WindowHandle handle = 0;
  if (surfaceRecord(static_cast<wl_surface*>(data), &handle)) generate(handle, kMsgClose, 0, 0);
}
void onToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void onToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {onToplevelConfigure, onToplevelClose,
                                                 onToplevelBounds, onToplevelCapabilities};

// --- layer surfaces (a saver's window)

void onLayerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                      std::uint32_t width, std::uint32_t height) {
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  WindowHandle handle = 0;
  SurfaceRecord* surface = surfaceRecord(static_cast<wl_surface*>(data), &handle);
  if (!surface) return;
  surface->configured = true;
  sizeChanged(handle, *surface, static_cast<int>(width), static_cast<int>(height));
  // A surface for an output added while the window shows: black until the next swap.
  const WindowRecord* record = recordOf(handle);
  if (record && record->shown && !surface->presented) presentBlack(*surface);
}
void removeSurface(WindowHandle handle, wl_surface* gone);
void onLayerClosed(void* data, zwlr_layer_surface_v1*) {
  WindowHandle handle = 0;
  if (surfaceRecord(static_cast<wl_surface*>(data), &handle))
    removeSurface(handle, static_cast<wl_surface*>(data));
}
const zwlr_layer_surface_v1_listener kLayerListener = {onLayerConfigure, onLayerClosed};

// A surface on one output that covers it whole, above every other surface, and takes the
// keyboard while it is up.
SurfaceRecord makeLayerSurface(wl_output* output) {
  SurfaceRecord s;
  s.output = output;
  s.surface = wl_compositor_create_surface(waylandState.compositor);
  s.layerSurface = zwlr_layer_shell_v1_get_layer_surface(
      waylandState.layerShell, s.surface, output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, kAppId);
  zwlr_layer_surface_v1_set_anchor(
      s.layerSurface, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                          ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  zwlr_layer_surface_v1_set_exclusive_zone(s.layerSurface, -1);
  zwlr_layer_surface_v1_set_keyboard_interactivity(s.layerSurface, 1);
  zwlr_layer_surface_v1_add_listener(s.layerSurface, &kLayerListener, s.surface);
  wl_surface_commit(s.surface);
  return s;
}

SurfaceRecord makeToplevel(const WindowRecord& record) {
  SurfaceRecord s;
  s.surface = wl_compositor_create_surface(waylandState.compositor);
  s.xdgSurface = xdg_wm_base_get_xdg_surface(waylandState.wmBase, s.surface);
  xdg_surface_add_listener(s.xdgSurface, &kXdgSurfaceListener, s.surface);
  s.toplevel = xdg_surface_get_toplevel(s.xdgSurface);
  xdg_toplevel_add_listener(s.toplevel, &kToplevelListener, s.surface);
  xdg_toplevel_set_title(s.toplevel, record.title.c_str());
  xdg_toplevel_set_app_id(s.toplevel, kAppId);
  if (record.style == WindowStyle::Popup) xdg_toplevel_set_fullscreen(s.toplevel, nullptr);
  wl_surface_commit(s.surface);
  return s;
}

void destroySurface(SurfaceRecord& s) {
  destroyEglSurface(s);
  if (s.frame) wl_callback_destroy(s.frame);
  if (s.blackFrame) wl_buffer_destroy(s.blackFrame);
  if (s.layerSurface) zwlr_layer_surface_v1_destroy(s.layerSurface);
  if (s.toplevel) xdg_toplevel_destroy(s.toplevel);
  if (s.xdgSurface) xdg_surface_destroy(s.xdgSurface);
  forgetSurfaceInput(s.surface);
  if (s.surface) wl_surface_destroy(s.surface);
  s = SurfaceRecord{};
}

void removeSurface(WindowHandle handle, wl_surface* gone) {
  WindowRecord* record = recordOf(handle);
  if (!record) return;
  auto& surfaces = record->surfaces;
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    if (surfaces[i].surface != gone) continue;
    const bool first = i == 0;
    destroySurface(surfaces[i]);
    surfaces.erase(surfaces.begin() + static_cast<std::ptrdiff_t>(i));
    if (first && !surfaces.empty()) {
      // Another output's surface is the one drawn into now.
      rebindCurrent(handle);
      SurfaceRecord& next = surfaces.front();
      record->width = record->height = 0;
      sizeChanged(handle, next, next.width, next.height);
    }
    if (surfaces.empty()) generate(handle, kMsgClose, 0, 0);  // nothing left to show
    return;
  }
}

void onBufferRelease(void* data, wl_buffer* buffer) {
  if (SurfaceRecord* surface = surfaceRecord(static_cast<wl_surface*>(data)))
    if (surface->blackFrame == buffer) surface->blackFrame = nullptr;
  wl_buffer_destroy(buffer);
}
const wl_buffer_listener kBufferListener = {onBufferRelease};

// Commits a black frame of the surface's size: a surface shows only once a frame is committed
// to it, and a window is to show (and take the keyboard) when shown, before its first drawing.
void presentBlack(SurfaceRecord& s) {
  if (!waylandState.shm || s.width <= 0 || s.height <= 0) return;
  const int stride = s.width * 4;
  const int size = stride * s.height;
  const int fd = memfd_create("vantorel-black", MFD_CLOEXEC);
  if (fd < 0) return;
  if (ftruncate(fd, size) == 0) {  // a new file reads as zeros: black
    wl_shm_pool* pool = wl_shm_create_pool(waylandState.shm, fd, size);
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, s.width, s.height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    if (s.blackFrame) wl_buffer_destroy(s.blackFrame);
    s.blackFrame = buffer;
    wl_buffer_add_listener(buffer, &kBufferListener, s.surface);
    wl_surface_attach(s.surface, buffer, 0, 0);
    wl_surface_damage(s.surface, 0, 0, s.width, s.height);
    wl_surface_commit(s.surface);
    s.presented = true;
  }
  close(fd);
}

// Waits for the compositor's first configure of every surface of the window: nothing may be
// drawn before it. False when the connection fails first.
bool awaitConfigure(WindowHandle handle) {
  for (;;) {
    WindowRecord* record = recordOf(handle);
    if (!record) return false;
    bool all = true;
    for (const SurfaceRecord& s : record->surfaces) all = all && s.configured;
    if (all) return true;
    if (wl_display_dispatch(waylandState.connection) < 0) return false;
  }
}

// --- the pointer

// The pixel a position falls in: surfaces may sit at fractional places in the layout.
int pixelOf(wl_fixed_t position) { return static_cast<int>(std::lround(wl_fixed_to_double(position))); }

// Shows the arrow over the surface the pointer is on, or nothing; a client sets the pointer's
// image itself, each time the pointer enters one of its surfaces.
void applyCursor() {
  WaylandState& state = waylandState;
  if (!state.pointer || !state.pointerSurface) return;
  if (state.cursorHidden) {
    wl_pointer_set_cursor(state.pointer, state.pointerEnterSerial, nullptr, 0, 0);
    return;
  }
  if (!state.cursorTheme && state.shm) state.cursorTheme = wl_cursor_theme_load(nullptr, 24, state.shm);
  wl_cursor* arrow = state.cursorTheme ? wl_cursor_theme_get_cursor(state.cursorTheme, "left_ptr")
                                       : nullptr;
  if (!arrow || arrow->image_count == 0) return;
  wl_cursor_image* image = arrow->images[0];
  if (!state.cursorSurface) state.cursorSurface = wl_compositor_create_surface(state.compositor);
  wl_surface_attach(state.cursorSurface, wl_cursor_image_get_buffer(image), 0, 0);
  wl_surface_damage(state.cursorSurface, 0, 0, static_cast<std::int32_t>(image->width),
                    static_cast<std::int32_t>(image->height));
  wl_surface_commit(state.cursorSurface);
  wl_pointer_set_cursor(state.pointer, state.pointerEnterSerial, state.cursorSurface,
                        static_cast<std::int32_t>(image->hotspot_x),
                        static_cast<std::int32_t>(image->hotspot_y));
}

void onPointerEnter(void*, wl_pointer*, std::uint32_t serial, wl_surface* surface,
                    wl_fixed_t x, wl_fixed_t y) {
  WaylandState& state = waylandState;
  state.pointerSurface = surface;
  state.pointerEnterSerial = serial;
  state.pointerX = pixelOf(x);
  state.pointerY = pixelOf(y);
  applyCursor();
}
void onPointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface* surface) {
  if (waylandState.pointerSurface == surface) waylandState.pointerSurface = nullptr;
}
void onPointerMotion(void*, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  WaylandState& state = waylandState;
  state.pointerX = pixelOf(x);
  state.pointerY = pixelOf(y);
  const WindowHandle window = windowOf(state.pointerSurface);
  if (window) generate(window, kMsgMouseMove, 0, packSize(state.pointerX, state.pointerY));
}
void onPointerButton(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                     std::uint32_t buttonState) {
  // A click on a saver's surface ends it, as a click on a Windows show's cover does.
  const WindowHandle window = windowOf(waylandState.pointerSurface);
  const WindowRecord* record = recordOf(window);
  if (record && record->style == WindowStyle::Saver &&
      buttonState == WL_POINTER_BUTTON_STATE_PRESSED)
    generate(window, kMsgClose, 0, 0);
}
void onPointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void onPointerFrame(void*, wl_pointer*) {}
void onPointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void onPointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void onPointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void onPointerAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
const wl_pointer_listener kPointerListener = {
    onPointerEnter,        onPointerLeave,      onPointerMotion,   onPointerButton,
    onPointerAxis,         onPointerFrame,      onPointerAxisSource, onPointerAxisStop,
    onPointerAxisDiscrete, onPointerAxisValue120};

// How long a window may wait for the frame it asked for before it counts as hidden.
constexpr std::uint32_t kHiddenAfterMilliseconds = 1000;
// The longest a hidden window's swap waits to be asked for a frame again: the frame loop (the
// city's physics above all) then runs 4 times a second, not 30, and still answers its messages.
constexpr std::uint32_t kHiddenFrameWaitMilliseconds = 250;

void onFrameDone(void* data, wl_callback* callback, std::uint32_t) {
  wl_callback_destroy(callback);
  const WindowHandle handle = static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(data));
  WindowRecord* record = recordOf(handle);
  if (!record || record->surfaces.empty()) return;
  record->surfaces.front().frame = nullptr;
  if (record->hidden) {
    record->hidden = false;
    generate(handle, kMsgActivate, 1, 0);  // shown again
  }
}
const wl_callback_listener kFrameListener = {onFrameDone};

// Reads what the compositor has sent, waiting up to waitMilliseconds for something to come
// (a signal ends the wait), and handles it.
void readEvents(int waitMilliseconds = 0) {
  wl_display* d = waylandState.connection;
  if (!d) return;
  while (wl_display_prepare_read(d) != 0) wl_display_dispatch_pending(d);
  wl_display_flush(d);
  pollfd ready = {wl_display_get_fd(d), POLLIN, 0};
  if (poll(&ready, 1, waitMilliseconds) > 0 && (ready.revents & POLLIN)) {
    wl_display_read_events(d);
  } else {
    wl_display_cancel_read(d);
  }
  if (wl_display_dispatch_pending(d) < 0 && waylandState.connectionLost == false) {
    // The compositor went away: nothing can be shown any more.
    waylandState.connectionLost = true;
    std::fprintf(stderr, "vantorel: lost the connection to the Wayland compositor\n");
    postQuitMessage(1);
  }
}

}  // namespace

WindowRecord* recordOf(WindowHandle window) {
  auto found = waylandState.windows.find(window);
  return found == waylandState.windows.end() ? nullptr : &found->second;
}

WindowHandle windowOf(wl_surface* surface) {
  WindowHandle handle = 0;
  return surface && surfaceRecord(surface, &handle) ? handle : 0;
}

void generate(WindowHandle window, unsigned kind, std::uintptr_t wParam, std::intptr_t lParam) {
  Message message;
  message.window = window;
  message.kind = kind;
  message.wParam = wParam;
  message.lParam = lParam;
  waylandState.generated.push_back(message);
}

void askForFrame(WindowHandle window) {
  WindowRecord* record = recordOf(window);
  if (!record || record->surfaces.empty()) return;
  SurfaceRecord& first = record->surfaces.front();
  if (first.frame) return;  // the last one is still to come
  first.frame = wl_surface_frame(first.surface);
  first.frameAskedAt = tickCount();
  wl_callback_add_listener(first.frame, &kFrameListener,
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)));
}

void awaitFrameWhileHidden(WindowHandle window) {
  const std::uint32_t start = tickCount();
  for (;;) {
    const WindowRecord* record = recordOf(window);
    const std::uint32_t waited = tickCount() - start;
    // A signal ends the wait; the next peekMessage posts the quit.
    if (!record || !record->hidden || !waylandState.generated.empty() ||
        waylandState.connectionLost || posix::terminationRequested() ||
        waited >= kHiddenFrameWaitMilliseconds)
      return;
    readEvents(static_cast<int>(kHiddenFrameWaitMilliseconds - waited));
  }
}

void reportHiddenWindows() {
  const std::uint32_t now = tickCount();
  for (auto& [handle, record] : waylandState.windows) {
    if (record.hidden || record.surfaces.empty()) continue;
    const SurfaceRecord& first = record.surfaces.front();
    if (first.frame && now - first.frameAskedAt > kHiddenAfterMilliseconds) {
      record.hidden = true;
      generate(handle, kMsgActivate, static_cast<std::uintptr_t>(1) << 16, 0);  // minimised
    }
  }
}

void attachPointer(wl_pointer* pointer) {
  waylandState.pointer = pointer;
  wl_pointer_add_listener(pointer, &kPointerListener, nullptr);
}

void forgetSurfaceInput(wl_surface* surface) {
  if (waylandState.pointerSurface == surface) waylandState.pointerSurface = nullptr;
  if (waylandState.keyboardSurface == surface) {
    waylandState.keyboardSurface = nullptr;
    waylandState.heldKey = 0;
  }
}

void outputAdded(wl_output* output) {
  for (auto& [handle, record] : waylandState.windows) {
    if (record.style != WindowStyle::Saver || !waylandState.layerShell) continue;
    record.surfaces.push_back(makeLayerSurface(output));
    if (record.config) createEglSurface(record, record.surfaces.back());
  }
}

void outputRemoved(wl_output* output) {
  for (auto& [handle, record] : waylandState.windows) {
    for (const SurfaceRecord& s : record.surfaces) {
      if (s.output != output) continue;
      removeSurface(handle, s.surface);
      break;
    }
  }
}

bool registerWindowClass(const char* className, WindowProcedure procedure) {
  if (!className || !procedure) return false;
  return waylandState.classes.emplace(className, procedure).second;
}

bool unregisterWindowClass(const char* className) {
  return className && waylandState.classes.erase(className) == 1;
}

void adjustWindowRect(WindowStyle, int&, int&) {
  // The compositor draws any frame outside the surface (or none): the client size is the size.
}

WindowHandle createWindow(const char* className, const char* title, WindowStyle style, int width,
                          int height, WindowHandle parent) {
  WaylandState& state = waylandState;
  if (!className || !display()) return 0;
  auto found = state.classes.find(className);
  if (found == state.classes.end()) return 0;
  // No program can reach another's surfaces: a child has nothing to go inside.
  if (style == WindowStyle::Child || parent != 0) return 0;
  if (width <= 0 || height <= 0 || width > kMaxWindowSide || height > kMaxWindowSide) return 0;
  if (style == WindowStyle::Saver && !state.layerShell) {
    std::fprintf(stderr, "vantorel: this compositor offers no layer shell, so nothing can cover "
                         "its outputs: use --window or /s here\n");
    return 0;
  }
  if (style == WindowStyle::Saver && state.outputs.empty()) return 0;

  const WindowHandle handle = state.nextWindow++;
  WindowRecord& record = state.windows[handle];
  record.procedure = found->second;
  record.style = style;
  record.title = title ? title : "";
  record.requestedWidth = width;
  record.requestedHeight = height;
  if (style == WindowStyle::Saver) {
    for (const OutputRecord& output : state.outputs)
      record.surfaces.push_back(makeLayerSurface(output.output));
  } else {
    record.surfaces.push_back(makeToplevel(record));
  }
  if (!awaitConfigure(handle)) {
    destroyWindow(handle);
    return 0;
  }
  return handle;
}

bool destroyWindow(WindowHandle window) {
  WindowRecord* record = recordOf(window);
  if (!record) return false;
  if (waylandState.currentWindow == window) waylandState.currentWindow = 0;
  for (SurfaceRecord& s : record->surfaces) destroySurface(s);
  waylandState.windows.erase(window);
  // Events already sent about the surfaces hold them until they are read: read them now, so
  // that nothing of the window outlives it.
  wl_display_roundtrip(waylandState.connection);
  return true;
}

// A window's surface is its drawing surface: the device context is the window's own handle.
DeviceContext getDeviceContext(WindowHandle window) {
  return recordOf(window) ? static_cast<DeviceContext>(window) : 0;
}

bool releaseDeviceContext(WindowHandle window, DeviceContext dc) {
  return recordOf(window) && dc == static_cast<DeviceContext>(window);
}

// A surface shows once a frame is committed to it: until the first swap, a black one.
void showWindow(WindowHandle window) {
  WindowRecord* record = recordOf(window);
  if (!record) return;
  record->shown = true;
  for (SurfaceRecord& s : record->surfaces)
    if (!s.presented) presentBlack(s);
  wl_display_flush(waylandState.connection);
}

void setWindowTitle(WindowHandle window, const char* title) {
  WindowRecord* record = recordOf(window);
  if (!record) return;
  record->title = title ? title : "";
  for (SurfaceRecord& s : record->surfaces)
    if (s.toplevel) xdg_toplevel_set_title(s.toplevel, record->title.c_str());
  wl_display_flush(waylandState.connection);
}

bool reachesOtherWindows() { return false; }
WindowHandle desktopWindow() { return 0; }

bool getClientSize(WindowHandle window, int& width, int& height) {
  const WindowRecord* record = recordOf(window);
  if (!record) return false;
  width = record->width;
  height = record->height;
  return true;
}

HostWindowState hostWindowState(WindowHandle) { return HostWindowState::Gone; }

bool peekMessage(Message& message) {
  posix::installTerminationHandlers();
  if (posix::takeTerminationRequest()) postQuitMessage(0);
  WaylandState& state = waylandState;
  if (state.generated.empty()) {
    readEvents();
    reportHiddenWindows();
  }
  if (!state.generated.empty()) {
    message = state.generated.front();
    state.generated.pop_front();
    return true;
  }
  if (state.posted.empty()) return takeDueKeyRepeat(message);
  message = state.posted.front();
  state.posted.pop_front();
  return true;
}

void dispatchMessage(const Message& message) {
  WindowRecord* record = recordOf(message.window);
  if (record && record->procedure)
    record->procedure(message.window, message.kind, message.wParam, message.lParam);
}

std::intptr_t defaultWindowProcedure(WindowHandle, unsigned, std::uintptr_t, std::intptr_t) {
  return 0;
}

void postQuitMessage(int code) {
  Message quit;
  quit.kind = kMsgQuit;
  quit.wParam = static_cast<std::uintptr_t>(static_cast<unsigned>(code));
  waylandState.posted.push_back(quit);
}

void showCursor(bool visible) {
  waylandState.cursorHidden = !visible;
  applyCursor();
  wl_display_flush(waylandState.connection);
}

// The compositor decides when to blank; a saver must leave it free to blank later.
void holdOffScreenBlanking(bool) {}

// Full-screen and saver surfaces cover their outputs themselves.
void coverOtherMonitors(WindowHandle) {}
void uncoverOtherMonitors() {}

}  // namespace platform::wayland
