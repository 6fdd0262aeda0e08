// The GL window's procedure: key table, activity flag, viewport on resize, exit on close and
// on a large mouse move, and no screen blanking while the saver runs.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// What the window procedure records for the frame loop; `input = {}` starts it again.
struct Input {
  std::uint8_t keys[256] = {};  // 1 while the key with that virtual-key code is down
  bool windowActive = true;     // false while the window is minimised
  // An Escape key-down has arrived. Unlike its keys entry it stays set after the key-up, so a
  // tap whose press and release both come between two frames still ends the run.
  bool escapePressed = false;
  int mouseMoveCount = 1;  // mouse-move messages, for the exit rule
  struct {
    int x = 0, y = 0;
  } savedCursor;  // the reference pointer position of the exit rule, in client pixels
};
extern Input input;

std::intptr_t windowProcedure(platform::WindowHandle window, unsigned kind, std::uintptr_t wParam,
                              std::intptr_t lParam);
