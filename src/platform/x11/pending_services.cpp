// Placeholders for X11 services still being written. Each section goes away when its real
// implementation lands in a file of its own.
#include "platform/platform.h"

namespace platform {


}  // namespace platform
