// The Wayland backend as a display backend: the table the run-time choice reads.
#include "platform/posix/display_backend.h"
#include "platform/wayland/wayland_backend.h"

namespace platform::wayland {

extern const posix::DisplayBackend kDisplayBackend;
const posix::DisplayBackend kDisplayBackend = VANTOREL_DISPLAY_BACKEND_TABLE("wayland");

}  // namespace platform::wayland
