// State shared by the X11 backend's files: the display connection and the X error trap.
// Private to src/platform/x11.
#pragma once

#include <X11/Xlib.h>

namespace platform::x11 {

// The process's connection, opened on first use; null when there is no display.
Display* display();

// Runs the calls between begin and end with X errors caught instead of ending the program.
// end() returns true when none of them failed.
void beginErrorTrap();
bool endErrorTrap();

}  // namespace platform::x11
