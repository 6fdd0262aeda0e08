// The Wayland backend's definitions of the platform functions that go to the chosen display
// backend (see posix/display_backend.h). Private to src/platform/wayland.
#pragma once

#include "platform/platform.h"

namespace platform::wayland {

#include "platform/posix/display_backend_functions.inc"

}  // namespace platform::wayland
