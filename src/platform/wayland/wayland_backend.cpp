// The Wayland backend as a display backend: the table the run-time choice reads.
#include "platform/posix/display_backend.h"
#include "platform/wayland/wayland_backend.h"

namespace platform::wayland {

extern const posix::DisplayBackend kDisplayBackend;
const posix::DisplayBackend kDisplayBackend = {
    "wayland", connect, claimErrorHandlers,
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

}  // namespace platform::wayland
