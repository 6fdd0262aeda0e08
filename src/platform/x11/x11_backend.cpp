// The X11 backend as a display backend: the table the run-time choice reads.
#include "platform/posix/display_backend.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_display.h"

namespace platform::x11 {

extern const posix::DisplayBackend kDisplayBackend;
const posix::DisplayBackend kDisplayBackend = {
    "x11", connect, claimErrorHandlers,
    // Windows, messages, the cursor and the covers over other monitors
    registerWindowClass, unregisterWindowClass, adjustWindowRect, createWindow, destroyWindow,
    getDeviceContext, releaseDeviceContext, showWindow, setWindowTitle, reachesOtherWindows,
    desktopWindow, getClientSize, hostWindowState, peekMessage, dispatchMessage,
    defaultWindowProcedure, postQuitMessage, showCursor, holdOffScreenBlanking,
    coverOtherMonitors, uncoverOtherMonitors,
    // GL contexts
    openGlAvailable, choosePixelFormat, setPixelFormat, createRenderContext, makeCurrent,
    deleteRenderContext, swapBuffers,
    // The display mode
    changeDisplayMode, restoreDisplayMode, displayModesFixed,
};

}  // namespace platform::x11
