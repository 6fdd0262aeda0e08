// The X11 backend's connection to the display and its error trap: errors inside a trap are
// counted for the caller; others are held until the events read with them have been handled.
#include <X11/XKBlib.h>

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/posix/process_memory.h"
#include "platform/posix/termination_signals.h"
#include "platform/x11/x11_display.h"

namespace platform::x11 {
namespace {

Display* connection = nullptr;
bool connectionTried = false;
int trappedErrors = 0;
int trapDepth = 0;

// Errors outside a trap wait here until the events read with them have been handled: an
// error about one of our windows that another client has just destroyed (a preview's host
// going away) is expected; any other is reported.
HeldError heldErrors[kHeldErrorCapacity];
int heldErrorCount = 0;  // may pass the capacity: the errors beyond it are only counted

// Handlers that were in place before ours (GDK's, once GTK has started): errors on other
// connections go on to them.
XErrorHandler otherErrorHandler = nullptr;
XIOErrorHandler otherIOErrorHandler = nullptr;

int onXError(Display* d, XErrorEvent* error) {
  if (d != connection) return otherErrorHandler ? otherErrorHandler(d, error) : 0;
  if (trapDepth > 0) {
    ++trappedErrors;
    return 0;
  }
  // Not allowed to look at the event queue here: keep the error for reportHeldErrors().
  if (heldErrorCount < kHeldErrorCapacity)
    heldErrors[heldErrorCount] = {error->error_code, error->request_code, error->minor_code,
                                  error->resourceid};
  ++heldErrorCount;
  return 0;
}

int onXIOError(Display* d) {
  if (d != connection && otherIOErrorHandler) return otherIOErrorHandler(d);
  // The server went away: nothing can be drawn any more. If it still runs, the display-mode
  // guard puts the desktop's mode back once this process has ended.
  std::fprintf(stderr, "vantorel: lost the connection to the X server\n");
  std::_Exit(1);
}

}  // namespace

Display* display() {
  if (!connectionTried) {
    connectionTried = true;
    connection = XOpenDisplay(nullptr);
    if (connection) {
      claimErrorHandlers();
      Bool supported = False;
      XkbSetDetectableAutoRepeat(connection, True, &supported);
    }
  }
  return connection;
}

void claimErrorHandlers() {
  const XErrorHandler previous = XSetErrorHandler(onXError);
  if (previous != onXError) otherErrorHandler = previous;
  const XIOErrorHandler previousIO = XSetIOErrorHandler(onXIOError);
  if (previousIO != onXIOError) otherIOErrorHandler = previousIO;
}

void beginErrorTrap() {
  if (trapDepth++ == 0) {
    if (connection) XSync(connection, False);
    trappedErrors = 0;
  }
}

bool endErrorTrap() {
  if (connection) XSync(connection, False);
  const bool clean = trappedErrors == 0;
  if (--trapDepth == 0) trappedErrors = 0;
  return clean;
}


int takeHeldErrors(HeldError* out, int capacity) {
  const int held = heldErrorCount;
  heldErrorCount = 0;
  for (int i = 0; i < held && i < capacity && i < kHeldErrorCapacity; ++i) out[i] = heldErrors[i];
  return held;
}

void describeError(int code, char* text, int capacity) {
  XGetErrorText(connection, code, text, capacity);
}

}  // namespace platform::x11

namespace platform {

// Every mode needs the display: without one, say so once here rather than let each mode fail
// later with a message about something else (a refused video mode, a dialog that never shows).
bool prepareProcess() {
  // A host may end the program while it is still starting (SIGTERM during the first frame):
  // the request waits for the loop, which then ends through the normal teardown.
  posix::installTerminationHandlers();
  posix::prepareHeap();
  if (x11::display()) return true;
  const char* name = XDisplayName(nullptr);
  if (name && name[0])
    std::fprintf(stderr, "vantorel: can't open the display \"%s\"\n", name);
  else
    std::fprintf(stderr, "vantorel: can't open the display: DISPLAY is not set\n");
  return false;
}

}  // namespace platform
