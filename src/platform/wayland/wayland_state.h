// Everything the Wayland backend remembers between calls, in one record with start values,
// shared by the backend's files. Private to src/platform/wayland (and tests of the backend).
#pragma once

#include <EGL/egl.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct wl_egl_window;
struct wl_cursor_theme;

namespace platform::wayland {

// One output (a monitor) as the compositor describes it.
struct OutputRecord {
  wl_output* output = nullptr;
  std::uint32_t globalName = 0;  // the registry's name for it, which its removal names
  int width = 0, height = 0;     // its current mode, in pixels
};

// One surface of one of our windows: a toplevel has one; a saver's window has one layer
// surface on every output, each showing the same drawing.
struct SurfaceRecord {
  wl_surface* surface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  zwlr_layer_surface_v1* layerSurface = nullptr;
  wl_output* output = nullptr;  // the output a layer surface covers
  wl_egl_window* eglWindow = nullptr;
  EGLSurface eglSurface = EGL_NO_SURFACE;
  int width = 0, height = 0;     // the size the compositor gave (0 until the first configure)
  bool configured = false;
  bool presented = false;        // a frame has been committed: the compositor shows the surface
  wl_buffer* blackFrame = nullptr;  // the black frame shown before the first drawing, until released
  wl_callback* frame = nullptr;  // the frame callback asked for with the last swap
  std::uint32_t frameAskedAt = 0;  // when (tickCount) it was asked for
};

// What the backend keeps of each of its own windows.
struct WindowRecord {
  WindowProcedure procedure = nullptr;
  WindowStyle style = WindowStyle::Overlapped;
  std::string title;
  int requestedWidth = 0, requestedHeight = 0;
  std::vector<SurfaceRecord> surfaces;  // the first one is the one drawn into
  EGLConfig config = nullptr;           // the format the window was given (setPixelFormat)
  int width = 0, height = 0;            // the client size last reported in a kMsgSize
  bool shown = false;
  // No frame callback for a while: the compositor shows the window nowhere (another workspace,
  // an output switched off), and it was reported minimised so that nothing is drawn for it.
  bool hidden = false;
};

struct WaylandState {
  // The connection and the compositor's globals (wayland_display.cpp).
  wl_display* connection = nullptr;
  bool connectionTried = false;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  xdg_wm_base* wmBase = nullptr;
  zwlr_layer_shell_v1* layerShell = nullptr;
  wl_seat* seat = nullptr;
  wl_shm* shm = nullptr;
  std::vector<OutputRecord> outputs;

  // Windows, the message queue and the pointer (wayland_window.cpp).
  std::map<std::string, WindowProcedure> classes;
  std::map<WindowHandle, WindowRecord> windows;
  WindowHandle nextWindow = 1;
  std::deque<Message> posted;     // quit requests
  std::deque<Message> generated;  // messages made from events already read
  wl_pointer* pointer = nullptr;
  std::uint32_t pointerEnterSerial = 0;
  wl_surface* pointerSurface = nullptr;
  int pointerX = 0, pointerY = 0;  // in the coordinates of the surface the pointer is over
  bool cursorHidden = false;
  wl_cursor_theme* cursorTheme = nullptr;  // the arrow shown over our surfaces, loaded on use
  wl_surface* cursorSurface = nullptr;
  bool connectionLost = false;

  // The keyboard (wayland_keys.cpp): keys arrive as evdev codes on the focused surface.
  wl_keyboard* keyboard = nullptr;
  wl_surface* keyboardSurface = nullptr;
  xkb_context* xkbContext = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* keyState = nullptr;
  std::int32_t repeatRate = 25;    // repeats a second; 0 turns repeating off
  std::int32_t repeatDelay = 600;  // milliseconds before the first repeat
  std::uint32_t heldKey = 0;       // the evdev code of the key being repeated, 0 for none
  std::uint32_t nextRepeatTick = 0;

  // GL (wayland_gl_context.cpp).
  EGLDisplay eglDisplay = EGL_NO_DISPLAY;
  bool eglTried = false;
  std::vector<EGLConfig> configs;  // the formats choosePixelFormat offered, by index - 1
  std::map<RenderContext, EGLContext> contexts;
  RenderContext nextContextId = 1;
  RenderContext current = 0;          // the context made current last, 0 for none
  WindowHandle currentWindow = 0;     // the window it was made current on
  unsigned copyTexture = 0;           // a saver's frame, copied for its other outputs
};

extern WaylandState waylandState;

// The connection, opened on first use; null when there is no compositor to talk to.
wl_display* display();

// The record of one of our windows, and of the window a surface belongs to; null for others.
WindowRecord* recordOf(WindowHandle window);
WindowHandle windowOf(wl_surface* surface);

// Queues a message made from an event, delivered before any later one.
void generate(WindowHandle window, unsigned kind, std::uintptr_t wParam, std::intptr_t lParam);

// A new output gets a surface of every saver window; one that goes takes its surface along.
void outputAdded(wl_output* output);
void outputRemoved(wl_output* output);

// The EGL surface of one surface of a window whose format is set, and its removal
// (wayland_gl_context.cpp); resizeEglSurface follows a new size from the compositor.
bool createEglSurface(const WindowRecord& window, SurfaceRecord& surface);
void destroyEglSurface(SurfaceRecord& surface);
void resizeEglSurface(SurfaceRecord& surface);
// Makes the current context current on the window's first surface again (it changed).
void rebindCurrent(WindowHandle window);

// Asks the compositor to say when it wants the window's next frame (called before each swap),
// and reports the window minimised while none is wanted for long, active again when one is.
void askForFrame(WindowHandle window);
void reportHiddenWindows();
// While the window is reported hidden its swap presents nothing: instead it waits a little for
// the compositor to ask for a frame again (or for any other event, or a signal).
void awaitFrameWhileHidden(WindowHandle window);

// Seat input (wayland_keys.cpp and wayland_window.cpp): the keyboard and pointer a seat offers.
void attachKeyboard(wl_keyboard* keyboard);
void attachPointer(wl_pointer* pointer);
// The repeat of the held key, when one is due: at most one per call.
bool takeDueKeyRepeat(Message& message);
void forgetSurfaceInput(wl_surface* surface);

}  // namespace platform::wayland
