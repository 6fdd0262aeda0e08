// The display connection and the X error trap, used by all the X11 backend's files (their
// state is in x11_state.h). Private to src/platform/x11.
#pragma once

#include <X11/Xlib.h>

namespace platform::x11 {

// The process's connection, opened on first use; null when there is no display.
Display* display();

// Makes the backend's X error handlers the process's own again (Xlib keeps one per process;
// GTK sets its own when it starts). Errors on other connections are passed on.
void claimErrorHandlers();

// Runs the calls between begin and end with X errors caught instead of reported.
// end() returns true when none of them failed.
void beginErrorTrap();
bool endErrorTrap();

// An X error that came outside a trap, kept until the events read with it are handled: one
// about a window that another client has just destroyed (a preview's host going away) is
// expected; any other is reported.
struct HeldError {
  unsigned char code, request, minor;
  XID resource;
};
constexpr int kHeldErrorCapacity = 16;
// Copies the held errors (at most capacity) into out and forgets them; returns how many were
// held, which may pass the capacity.
int takeHeldErrors(HeldError* out, int capacity);
// The server's text for an error code.
void describeError(int code, char* text, int capacity);

}  // namespace platform::x11
