// Everything the X11 backend remembers between calls, in one record with start values, shared
// by the backend's files. Private to src/platform/x11 (and tests of the backend).
#pragma once

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <sys/types.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/x11_window.h"

namespace platform::x11 {

// What a CRTC showed: enough to set it back exactly.
struct CrtcSetting {
  RRCrtc crtc = 0;
  RRMode mode = 0;
  Rotation rotation = RR_Rotate_0;
  int x = 0, y = 0;
  std::vector<RROutput> outputs;
};

// A reset (`x11State = {}`) forgets handles without closing them: a test resets only after
// it has destroyed what it made, and then gets a fresh connection on first use.
struct X11State {
  // The display connection and its error trap (x11_display.cpp).
  Display* connection = nullptr;
  bool connectionTried = false;  // opened once: a missing display is not asked again
  int trapDepth = 0;
  int trappedErrors = 0;
  // Errors outside a trap wait here until the events read with them have been handled.
  HeldError heldErrors[kHeldErrorCapacity] = {};
  int heldErrorCount = 0;  // may pass the capacity: the errors beyond it are only counted
  // Handlers that were in place before ours (GDK's, once GTK has started): errors on other
  // connections go on to them.
  XErrorHandler otherErrorHandler = nullptr;
  XIOErrorHandler otherIOErrorHandler = nullptr;
  // The serial of the last focus request sent without waiting for its window to be mapped: its
  // BadMatch (the window was hidden after all) is expected and not reported.
  unsigned long unwaitedFocusRequest = 0;

  // Window classes, our windows, the message queue and the cursor (x11_window.cpp).
  std::map<std::string, WindowProcedure> classes;
  std::map<Window, WindowRecord> windows;
  std::deque<Message> posted;
  std::deque<Message> generated;  // made from X events already read, delivered before later ones
  Atom wmProtocols = 0, wmDeleteWindow = 0;
  Cursor blankCursor = 0;
  bool cursorHidden = false;
  bool blankingHeldOff = false;  // the server counts suspensions: each change is sent once
  int screenSaverExtension = -1;  // whether the server has it: 1 or 0, -1 until asked

  // The held key that the server does not repeat (x11_keys.cpp).
  HeldKey unrepeatedKey;

  // GL contexts (x11_gl_context.cpp).
  std::map<RenderContext, GLXContext> contexts;
  RenderContext nextContextId = 1;
  int maxRenderSide = -1;  // the largest side the renderer takes; -1 until asked, 0 unknown

  // The display mode and the guard process that restores it (x11_display_mode.cpp).
  bool modeChanged = false;
  CrtcSetting desktop;  // the CRTC as it was before our first change
  pid_t guardPid = -1;
  int guardSocket = -1;
};

extern X11State x11State;

}  // namespace platform::x11
