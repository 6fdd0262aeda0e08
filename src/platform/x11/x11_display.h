// State shared by the X11 backend's files: the display connection, the X error trap and the
// signals that end the program. Private to src/platform/x11.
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

// Turns SIGTERM, SIGINT and SIGHUP into a request to end (installed once, on first use).
void installTerminationHandlers();
// True from the first such signal on: no modal box waits for an answer any more.
bool terminationRequested();
// True once, the first time it is asked after such a signal: the caller posts the quit request.
bool takeTerminationRequest();

}  // namespace platform::x11
