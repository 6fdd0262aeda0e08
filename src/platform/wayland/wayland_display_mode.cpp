// The display mode on Wayland: only the compositor sets an output's mode, so none is changed;
// a full-screen window is shown at its output's own size instead.
#include "platform/wayland/wayland_backend.h"

namespace platform::wayland {

bool changeDisplayMode(int, int, int) { return false; }
void restoreDisplayMode() {}
bool displayModesFixed() { return true; }

}  // namespace platform::wayland
