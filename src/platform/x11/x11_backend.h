// The X11 backend's definitions of the platform functions that go to the chosen display
// backend (see posix/display_backend.h). Private to src/platform/x11.
#pragma once

#include "platform/platform.h"

namespace platform::x11 {

#include "platform/posix/display_backend_functions.inc"

}  // namespace platform::x11
