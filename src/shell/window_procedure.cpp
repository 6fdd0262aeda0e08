// The GL window's procedure. It records key state for the frame loop, tracks minimising, and
// ends the show on close or when the mouse wanders more than 44 pixels from where it was.
#include "shell/window_procedure.h"

#include <cstdlib>

#include "gl/gl_window.h"
#include "gl/overlay_font.h"
#include "shell/keyboard_controls.h"
#include "shell/launch.h"

Input input;

namespace {

constexpr int kMouseSlack = 44;  // pixels a cursor may wander from its reference

// The pointer's position in the window's client area as a mouse move carries it: x in the low
// 16 bits of lParam, y in the next 16, each signed (left of or above the window is negative).
void mouseMoved(std::intptr_t lParam) {
  const int x = static_cast<std::int16_t>(lParam & 0xFFFF);
  const int y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
  if (input.mouseMoveCount == 1) {
    input.savedCursor.x = x;
    input.savedCursor.y = y;
  } else if (std::abs(x - input.savedCursor.x) > kMouseSlack ||
             std::abs(y - input.savedCursor.y) > kMouseSlack) {
    input.mouseMoveCount = 0;
    deleteOverlayFont();
    if (launch.exitOnMouse) platform::postQuitMessage(0);
  }
  ++input.mouseMoveCount;
}

}  // namespace

std::intptr_t windowProcedure(platform::WindowHandle window, unsigned kind, std::uintptr_t wParam,
                              std::intptr_t lParam) {
  switch (kind) {
    case platform::kMsgActivate:
      input.windowActive = ((wParam >> 16) & 0xFFFF) == 0;
      return 0;
    case platform::kMsgSysCommand:
      if (wParam == platform::kScScreenSave || wParam == platform::kScMonitorPower) return 0;
      break;
    case platform::kMsgClose:
      platform::postQuitMessage(0);
      return 0;
    case platform::kMsgSysKeyDown:
      if (launch.exitOnAnyKey) platform::postQuitMessage(0);
      break;
    case platform::kMsgKeyDown:
      if (launch.exitOnAnyKey) platform::postQuitMessage(0);
      if (wParam < 256) input.keys[wParam] = 1;
      if (wParam == platform::kVkEscape) input.escapePressed = true;
      keyDownActions(static_cast<unsigned>(wParam));
      return 0;
    case platform::kMsgKeyUp:
      if (wParam < 256) input.keys[wParam] = 0;
      return 0;
    case platform::kMsgSize:
      resizeViewport(static_cast<int>(lParam & 0xFFFF), static_cast<int>((lParam >> 16) & 0xFFFF));
      return 0;
    case platform::kMsgMouseMove:
      mouseMoved(lParam);
      return 0;
    case platform::kMsgDestroy:
      // A saver must not outlive its window: when the preview's host goes away (taking our
      // child window with it), or the window is destroyed from outside, the program ends.
      if (window == presentation.glWindow) platform::postQuitMessage(0);
      break;
    default:
      break;
  }
  return platform::defaultWindowProcedure(window, kind, wParam, lParam);
}
