// The X11 backend's connection to the display and its error trap: errors inside a trap are
// counted for the caller; others are held until the events read with them have been handled.
#include <X11/XKBlib.h>

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_state.h"

namespace platform::x11 {
namespace {

int onXError(Display* d, XErrorEvent* error) {
  X11State& state = x11State;
  if (d != state.connection) return state.otherErrorHandler ? state.otherErrorHandler(d, error) : 0;
  if (state.trapDepth > 0) {
    ++state.trappedErrors;
    return 0;
  }
  if (error->serial == state.unwaitedFocusRequest && error->error_code == BadMatch) return 0;
  // Not allowed to look at the event queue here: keep the error for reportHeldErrors().
  if (state.heldErrorCount < kHeldErrorCapacity)
    state.heldErrors[state.heldErrorCount] = {error->error_code, error->request_code,
                                              error->minor_code, error->resourceid};
  ++state.heldErrorCount;
  return 0;
}

int onXIOError(Display* d) {
  if (d != x11State.connection && x11State.otherIOErrorHandler)
    return x11State.otherIOErrorHandler(d);
  // The server went away: nothing can be drawn any more. If it still runs, the display-mode
  // guard puts the desktop's mode back once this process has ended.
  std::fprintf(stderr, "vantorel: lost the connection to the X server\n");
  std::_Exit(1);
}

}  // namespace

Display* display() {
  if (!x11State.connectionTried) {
    x11State.connectionTried = true;
    x11State.connection = XOpenDisplay(nullptr);
    if (x11State.connection) {
      claimErrorHandlers();
      Bool supported = False;
      XkbSetDetectableAutoRepeat(x11State.connection, True, &supported);
    }
  }
  return x11State.connection;
}

void claimErrorHandlers() {
  const XErrorHandler previous = XSetErrorHandler(onXError);
  if (previous != onXError) x11State.otherErrorHandler = previous;
  const XIOErrorHandler previousIO = XSetIOErrorHandler(onXIOError);
  if (previousIO != onXIOError) x11State.otherIOErrorHandler = previousIO;
}

void beginErrorTrap() {
  if (x11State.trapDepth++ == 0) {
    if (x11State.connection) XSync(x11State.connection, False);
    x11State.trappedErrors = 0;
  }
}

bool endErrorTrap() {
  if (x11State.connection) XSync(x11State.connection, False);
  const bool clean = x11State.trappedErrors == 0;
  if (--x11State.trapDepth == 0) x11State.trappedErrors = 0;
  return clean;
}


int takeHeldErrors(HeldError* out, int capacity) {
  const int held = x11State.heldErrorCount;
  x11State.heldErrorCount = 0;
  for (int i = 0; i < held && i < capacity && i < kHeldErrorCapacity; ++i)
    out[i] = x11State.heldErrors[i];
  return held;
}

void describeError(int code, char* text, int capacity) {
  XGetErrorText(x11State.connection, code, text, capacity);
}

bool connect() {
  if (display()) return true;
  const char* name = XDisplayName(nullptr);
  if (name && name[0])
    std::fprintf(stderr, "vantorel: can't open the display \"%s\"\n", name);
  else
    std::fprintf(stderr, "vantorel: can't open the display: DISPLAY is not set\n");
  return false;
}

}  // namespace platform::x11
