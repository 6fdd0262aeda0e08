// GTK for the backend's dialogs and message boxes, started once and only when a display exists.
// Private to src/platform/x11.
#pragma once

namespace platform::x11 {

// True when GTK is ready to show windows on the display.
bool ensureGtk();

}  // namespace platform::x11
