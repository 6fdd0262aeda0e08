// Windows, the message queue and the cursor on X11 (and no covers over other outputs). X events are turned
// into the messages the saver's window procedure expects; the keys are in x11_keys.cpp.
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/posix/termination_signals.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/x11_state.h"
#include "platform/x11/x11_window.h"

namespace platform::x11 {

// The backend's one record (x11_state.h).
X11State x11State;

namespace {

constexpr int kMaxWindowSide = 32767;

// Reports the X errors held back since the last call, except those about our windows that
// were destroyed from outside. Call once the events read so far have been translated.
void reportHeldErrors() {
  HeldError errors[kHeldErrorCapacity];
  const int held = takeHeldErrors(errors, kHeldErrorCapacity);
  for (int i = 0; i < held && i < kHeldErrorCapacity; ++i) {
    const HeldError& error = errors[i];
    const WindowRecord* record = recordOf(static_cast<Window>(error.resource));
    if (record && record->destroyed) continue;
    char text[256] = {};
    describeError(error.code, text, sizeof text);
    std::fprintf(stderr, "vantorel: X error %d (%s), request %d.%d, resource 0x%lx\n", error.code,
                 text, error.request, error.minor, static_cast<unsigned long>(error.resource));
  }
  if (held > kHeldErrorCapacity)
    std::fprintf(stderr, "vantorel: %d more X errors\n", held - kHeldErrorCapacity);
}

// The message an X event makes, written into a fresh message; false when it makes none (the
// message is then left half-filled, so callers translate into a local).
bool translate(const XEvent& event, Message& message) {
  message = Message{};
  message.window = event.xany.window;
  WindowRecord* record = recordOf(event.xany.window);
  if (!record) return false;
  switch (event.type) {
    case KeyPress:
    case KeyRelease: {
      XKeyEvent key = event.xkey;
      const unsigned vk = virtualKeyOf(key);
      if (vk == 0) return false;
      // Alt itself, keys with Alt held, and F10 are system keys, as the window procedure expects.
      const bool alt = (key.state & Mod1Mask) != 0 || vk == 0x12 || vk == 0x79;
      if (event.type == KeyPress) message.kind = alt ? kMsgSysKeyDown : kMsgKeyDown;
      else message.kind = alt ? kMsgSysKeyUp : kMsgKeyUp;
      message.wParam = vk;
      return true;
    }
    case MotionNotify:
      message.kind = kMsgMouseMove;
      message.lParam = static_cast<std::intptr_t>((event.xmotion.x & 0xFFFF) |
                                                  ((event.xmotion.y & 0xFFFF) << 16));
      return true;
    case ConfigureNotify: {
      const int w = event.xconfigure.width, h = event.xconfigure.height;
      if (w == record->width && h == record->height) return false;
      record->width = w;
      record->height = h;
      message.kind = kMsgSize;
      message.lParam = static_cast<std::intptr_t>((w & 0xFFFF) | ((h & 0xFFFF) << 16));
      return true;
    }
    case MapNotify:
      record->mapped = true;
      message.kind = kMsgActivate;
      // Active, not minimised; a child whose host is hidden can't be seen either.
      message.wParam = record->hostMapped ? 1 : static_cast<std::uintptr_t>(1) << 16;
      return true;
    case UnmapNotify:
      record->mapped = false;
      message.kind = kMsgActivate;
      message.wParam = static_cast<std::uintptr_t>(1) << 16;  // minimised
      return true;
    case Expose:
      if (event.xexpose.count != 0) return false;
      message.kind = kMsgPaint;
      return true;
    case ClientMessage:
      if (event.xclient.message_type == x11State.wmProtocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == x11State.wmDeleteWindow) {
        message.kind = kMsgClose;
        return true;
      }
      return false;
    case DestroyNotify:
      if (event.xdestroywindow.window != event.xany.window) return false;
      record->destroyed = true;
      message.kind = kMsgDestroy;
      return true;
    default:
      return false;
  }
}

// The repeat of the held key that the server does not repeat, when one is due.
bool takeKeyRepeat(Display* d, Message& message) {
  XEvent repeat{};
  if (!takeDueKeyRepeat(d, repeat.xkey)) return false;
  Message translated;
  if (!translate(repeat, translated)) {
    stopKeyRepeat();
    return false;
  }
  message = translated;
  return true;
}

// A child window fills its host: when the host is resized the child is resized to match (its
// own configure then brings the size message), and while the host is unmapped the child is
// reported minimised, as Windows reports a preview whose host is hidden, so nothing is drawn
// that no one can see.
void followHost(Display* d, const XEvent& event) {
  for (auto& [w, record] : x11State.windows) {
    if (record.host == 0 || record.destroyed || event.xany.window != record.host) continue;
    Message activate;
    activate.window = static_cast<WindowHandle>(w);
    activate.kind = kMsgActivate;
    switch (event.type) {
      case ConfigureNotify: {
        const int width = event.xconfigure.width, height = event.xconfigure.height;
        if (event.xconfigure.window != record.host || width <= 0 || height <= 0) break;
        beginErrorTrap();
        XResizeWindow(d, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
        endErrorTrap();
        break;
      }
      case UnmapNotify:
        if (event.xunmap.window != record.host || !record.hostMapped) break;
        record.hostMapped = false;
        activate.wParam = static_cast<std::uintptr_t>(1) << 16;  // minimised
        x11State.generated.push_back(activate);
        break;
      case MapNotify:
        if (event.xmap.window != record.host || record.hostMapped) break;
        record.hostMapped = true;
        activate.wParam = record.mapped ? 1 : static_cast<std::uintptr_t>(1) << 16;
        x11State.generated.push_back(activate);
        break;
      default:
        break;
    }
  }
}

// Asked once, when the first window is made: asking waits for the server, which soon after
// is busy mapping the window while we prepare the first frame.
bool hasScreenSaverExtension(Display* d) {
  if (x11State.screenSaverExtension < 0) {
    int eventBase = 0, errorBase = 0;
    x11State.screenSaverExtension = XScreenSaverQueryExtension(d, &eventBase, &errorBase) ? 1 : 0;
  }
  return x11State.screenSaverExtension == 1;
}

void setFullscreenHint(Display* d, Window w) {
  const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
  const Atom full = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
  XChangeProperty(d, w, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&full), 1);
}

}  // namespace

WindowRecord* recordOf(Window w) {
  auto found = x11State.windows.find(w);
  return found == x11State.windows.end() ? nullptr : &found->second;
}

bool registerWindowClass(const char* className, WindowProcedure procedure) {
  if (!className || !procedure) return false;
  auto [it, inserted] = x11State.classes.emplace(className, procedure);
  return inserted;  // registering a class twice fails, as the window system would
}

bool unregisterWindowClass(const char* className) {
  return className && x11State.classes.erase(className) == 1;
}

void adjustWindowRect(WindowStyle, int&, int&) {
  // The window manager draws frames outside the client area on X11: the sizes stay as they are.
}

WindowHandle createWindow(const char* className, const char* title, WindowStyle style, int width,
                          int height, WindowHandle parent) {
  Display* d = display();
  if (!d || !className) return 0;
  auto cls = x11State.classes.find(className);
  // X carries sizes in 16 bits: larger ones would be cut silently, so they are refused.
  if (cls == x11State.classes.end() || width <= 0 || height <= 0 || width > kMaxWindowSide ||
      height > kMaxWindowSide)
    return 0;
  if (style == WindowStyle::Child && parent == 0) return 0;

  Window parentWindow = parent != 0 ? static_cast<Window>(parent) : DefaultRootWindow(d);
  XWindowAttributes parentAttributes{};
  beginErrorTrap();
  const Status found = XGetWindowAttributes(d, parentWindow, &parentAttributes);
  if (!endErrorTrap() || !found) return 0;  // the id names no window

  GLXFBConfig config = chooseWindowConfig(d);
  // A window the GL implementation can't render would crash it or take gigabytes later.
  if (!config || !fitsRenderer(d, config, width, height)) return 0;
  XVisualInfo* visual = glXGetVisualFromFBConfig(d, config);
  if (!visual) return 0;

  XSetWindowAttributes attributes{};
  attributes.colormap = XCreateColormap(d, DefaultRootWindow(d), visual->visual, AllocNone);
  attributes.border_pixel = 0;
  attributes.background_pixel = BlackPixel(d, DefaultScreen(d));
  attributes.event_mask = KeyPressMask | KeyReleaseMask | PointerMotionMask | StructureNotifyMask |
                          ExposureMask | FocusChangeMask;
  beginErrorTrap();
  const Window w = XCreateWindow(d, parentWindow, 0, 0, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, visual->depth, InputOutput,
                                 visual->visual, CWColormap | CWBorderPixel | CWBackPixel | CWEventMask,
                                 &attributes);
  const bool created = endErrorTrap() && w != 0;
  XFree(visual);
  if (!created) {
    XFreeColormap(d, attributes.colormap);
    return 0;
  }

  WindowRecord record;
  record.procedure = cls->second;
  record.colormap = attributes.colormap;
  record.config = config;
  record.width = width;
  record.height = height;
  record.viewableOnMap = parentAttributes.map_state == IsViewable &&
                         (parentAttributes.all_event_masks & SubstructureRedirectMask) == 0;
  hasScreenSaverExtension(d);
  if (style == WindowStyle::Child) {
    // Hear of the host's size and visibility; our selection on another client's window is our
    // own and leaves the owner's alone (on one of ours it adds to what we already select).
    record.host = parentWindow;
    record.hostMapped = parentAttributes.map_state != IsUnmapped;
    beginErrorTrap();
    XSelectInput(d, parentWindow, parentAttributes.your_event_mask | StructureNotifyMask);
    // A resize made before we listened is caught here.
    XWindowAttributes now{};
    if (XGetWindowAttributes(d, parentWindow, &now) && (now.width != width || now.height != height))
      XResizeWindow(d, w, static_cast<unsigned>(now.width), static_cast<unsigned>(now.height));
    endErrorTrap();
  }
  x11State.windows[w] = record;

  if (!x11State.wmProtocols) {
    x11State.wmProtocols = XInternAtom(d, "WM_PROTOCOLS", False);
    x11State.wmDeleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  }
  XSetWMProtocols(d, w, &x11State.wmDeleteWindow, 1);
  XStoreName(d, w, title ? title : "");
  XClassHint hint{const_cast<char*>("vantorel"), const_cast<char*>(className)};
  XSetClassHint(d, w, &hint);
  if (style == WindowStyle::Popup || style == WindowStyle::Saver) setFullscreenHint(d, w);
  if (style != WindowStyle::Child) {
    XSizeHints size{};
    size.flags = PPosition | USPosition;
    XSetWMNormalHints(d, w, &size);
  }
  if (x11State.cursorHidden && x11State.blankCursor) XDefineCursor(d, w, x11State.blankCursor);
  XFlush(d);
  return static_cast<WindowHandle>(w);
}

bool destroyWindow(WindowHandle window) {
  Display* d = display();
  WindowRecord* record = d ? recordOf(static_cast<Window>(window)) : nullptr;
  if (!record) return false;
  bool ok = true;
  if (!record->destroyed) {
    beginErrorTrap();
    XDestroyWindow(d, static_cast<Window>(window));
    ok = endErrorTrap();
    // A host that went away took our child window with it before this request: the window is
    // gone as asked, and its destruction is already on the queue.
    XEvent gone;
    if (!ok && XCheckTypedWindowEvent(d, static_cast<Window>(window), DestroyNotify, &gone))
      ok = true;
  }
  XFreeColormap(d, record->colormap);
  XSync(d, False);
  reportHeldErrors();
  x11State.windows.erase(static_cast<Window>(window));
  // Drop events still queued for the window, so nothing is dispatched to it afterwards.
  XEvent pending;
  while (XCheckWindowEvent(d, static_cast<Window>(window), ~0L, &pending)) {
  }
  return ok;
}

DeviceContext getDeviceContext(WindowHandle window) {
  return recordOf(static_cast<Window>(window)) ? static_cast<DeviceContext>(window) : 0;
}

bool releaseDeviceContext(WindowHandle window, DeviceContext dc) {
  return dc == static_cast<DeviceContext>(window) && recordOf(static_cast<Window>(window));
}

void showWindow(WindowHandle window) {
  Display* d = display();
  WindowRecord* record = d ? recordOf(static_cast<Window>(window)) : nullptr;
  if (!record) return;
  const Window w = static_cast<Window>(window);
  XMapRaised(d, w);
  if (record->viewableOnMap) {
    // The server maps the window before it handles the focus request, so neither needs a
    // wait here: the server's work on the map (filling the window) overlaps ours on the first
    // frame. Should the parent have been hidden since, the focus request's error is expected.
    x11State.unwaitedFocusRequest = NextRequest(d);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XFlush(d);
    return;
  }
  // A window manager maps it, or its parent is hidden: wait until it is viewable, so the
  // focus can be given to it.
  XEvent event;
  for (int i = 0; i < 200; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(d, w, &attributes) && attributes.map_state == IsViewable) break;
    if (XCheckTypedWindowEvent(d, w, MapNotify, &event)) {
      XPutBackEvent(d, &event);
      break;
    }
    XSync(d, False);
    struct timespec pause{0, 5000000};
    nanosleep(&pause, nullptr);
  }
  beginErrorTrap();
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  endErrorTrap();
  XFlush(d);
}

void setWindowTitle(WindowHandle window, const char* title) {
  Display* d = display();
  if (!d || !recordOf(static_cast<Window>(window))) return;
  XStoreName(d, static_cast<Window>(window), title ? title : "");
  XFlush(d);
}

bool reachesOtherWindows() { return true; }

WindowHandle desktopWindow() {
  Display* d = display();
  return d ? static_cast<WindowHandle>(DefaultRootWindow(d)) : 0;
}

bool getClientSize(WindowHandle window, int& width, int& height) {
  Display* d = display();
  if (!d || window == 0) return false;
  XWindowAttributes attributes;
  beginErrorTrap();
  const Status ok = XGetWindowAttributes(d, static_cast<Window>(window), &attributes);
  if (!endErrorTrap() || !ok) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

HostWindowState hostWindowState(WindowHandle window) {
  Display* d = display();
  if (!d || window == 0) return HostWindowState::Gone;
  XWindowAttributes attributes{};
  beginErrorTrap();
  const Status isWindow = XGetWindowAttributes(d, static_cast<Window>(window), &attributes);
  bool clean = endErrorTrap();
  if (isWindow && clean)
    return attributes.c_class == InputOutput ? HostWindowState::Drawable
                                             : HostWindowState::NotDrawable;
  // Not a window: a pixmap still answers as a drawable; a destroyed window answers nothing.
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  beginErrorTrap();
  const Status isDrawable = XGetGeometry(d, static_cast<Drawable>(window), &root, &x, &y, &width,
                                         &height, &border, &depth);
  clean = endErrorTrap();
  return isDrawable && clean ? HostWindowState::NotDrawable : HostWindowState::Gone;
}

bool peekMessage(Message& message) {
  posix::installTerminationHandlers();
  if (posix::takeTerminationRequest()) postQuitMessage(0);
  Display* d = display();
  while (!x11State.generated.empty() || (d && XPending(d) > 0)) {
    if (!x11State.generated.empty()) {
      message = x11State.generated.front();
      x11State.generated.pop_front();
      return true;
    }
    XEvent event;
    XNextEvent(d, &event);
    trackUnrepeatedKey(d, event);
    followHost(d, event);
    // The caller's message is the loop's last one, whose wParam becomes the exit code: it is
    // replaced only by an event that makes a message.
    Message translated;
    if (translate(event, translated)) {
      message = translated;
      return true;
    }
  }
  reportHeldErrors();
  if (x11State.posted.empty()) return d && takeKeyRepeat(d, message);
  message = x11State.posted.front();
  x11State.posted.pop_front();
  return true;
}

void dispatchMessage(const Message& message) {
  WindowRecord* record = recordOf(static_cast<Window>(message.window));
  if (record && record->procedure)
    record->procedure(message.window, message.kind, message.wParam, message.lParam);
}

std::intptr_t defaultWindowProcedure(WindowHandle, unsigned, std::uintptr_t, std::intptr_t) {
  return 0;  // nothing else happens to an unhandled message on X11
}

void postQuitMessage(int code) {
  Message quit;
  quit.kind = kMsgQuit;
  quit.wParam = static_cast<std::uintptr_t>(static_cast<unsigned>(code));
  x11State.posted.push_back(quit);
}

namespace {

// A cursor of one transparent pixel, made with the core protocol's requests through XCB. Xlib's
// own bitmap and cursor calls load libXcursor on their first use (to follow the cursor
// theme), which costs a start-up in show mode more than a millisecond for a cursor no one sees.
Cursor createBlankCursor(Display* d) {
  xcb_connection_t* connection = XGetXCBConnection(d);
  const xcb_pixmap_t pixmap = xcb_generate_id(connection);
  xcb_create_pixmap(connection, 1, pixmap, static_cast<xcb_window_t>(DefaultRootWindow(d)), 1, 1);
  // A new pixmap's contents are undefined: clear its one pixel, the cursor's mask.
  const xcb_gcontext_t gc = xcb_generate_id(connection);
  const uint32_t foreground = 0;
  xcb_create_gc(connection, gc, pixmap, XCB_GC_FOREGROUND, &foreground);
  const xcb_rectangle_t pixel = {0, 0, 1, 1};
  xcb_poly_fill_rectangle(connection, pixmap, gc, 1, &pixel);
  xcb_free_gc(connection, gc);
  const xcb_cursor_t cursor = xcb_generate_id(connection);
  xcb_create_cursor(connection, cursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
  xcb_free_pixmap(connection, pixmap);
  return static_cast<Cursor>(cursor);
}

}  // namespace

void showCursor(bool visible) {
  Display* d = display();
  if (!d) return;
  if (!x11State.blankCursor) x11State.blankCursor = createBlankCursor(d);
  x11State.cursorHidden = !visible;
  for (auto& [w, record] : x11State.windows) {
    if (record.destroyed) continue;
    if (visible) XUndefineCursor(d, w);
    else XDefineCursor(d, w, x11State.blankCursor);
  }
  XFlush(d);
}

void holdOffScreenBlanking(bool holdOff) {
  Display* d = display();
  // The server counts suspensions: each change is sent once.
  if (!d || x11State.blankingHeldOff == holdOff) return;
  x11State.blankingHeldOff = holdOff;
  if (hasScreenSaverExtension(d)) {
    XScreenSaverSuspend(d, holdOff ? True : False);
    XFlush(d);
  }
}

// The show's window covers the screen it switched; other outputs are left as they are.
void coverOtherMonitors(WindowHandle) {}
void uncoverOtherMonitors() {}

}  // namespace platform::x11
