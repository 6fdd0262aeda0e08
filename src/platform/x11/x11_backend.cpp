// The X11 backend as a display backend: the table the run-time choice reads.
#include "platform/posix/display_backend.h"
#include "platform/x11/x11_backend.h"

namespace platform::x11 {

extern const posix::DisplayBackend kDisplayBackend;
const posix::DisplayBackend kDisplayBackend = VANTOREL_DISPLAY_BACKEND_TABLE("x11");

}  // namespace platform::x11
