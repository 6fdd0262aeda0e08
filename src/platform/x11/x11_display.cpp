// The X11 backend's connection to the display and its error trap: errors inside a trap are
// counted for the caller; others are held until the events read with them have been handled.
#include <X11/XKBlib.h>

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/posix/gl_shader_cache.h"
#include "platform/posix/process_memory.h"
#include "platform/posix/termination_signals.h"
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

}  // namespace platform::x11

namespace platform {

// Every mode needs the display: without one, say so once here rather than let each mode fail
// later with a message about something else (a refused video mode, a dialog that never shows).
bool prepareProcess() {
  // A host may end the program while it is still starting (SIGTERM during the first frame, or
  // while the server has yet to answer): the request waits for the loop, which then ends
  // through the normal teardown, or the wait's bound ends the process.
  posix::installTerminationHandlers();
  posix::prepareHeap();
  // Before the display: the GL driver starts with the first GLX call and reads its switches then.
  posix::turnOffShaderCacheOnFullDisk();
  if (x11::display()) return true;
  const char* name = XDisplayName(nullptr);
  if (name && name[0])
    std::fprintf(stderr, "vantorel: can't open the display \"%s\"\n", name);
  else
    std::fprintf(stderr, "vantorel: can't open the display: DISPLAY is not set\n");
  return false;
}

// X servers hand out real pixels to every client: there is no scaling to opt out of.
void drawInRealPixels() {}

void finishProcess() { posix::endIfTerminated(); }

}  // namespace platform
