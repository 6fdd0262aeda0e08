// The GL window's procedure: key table, activity flag, viewport on resize, exit on close and
// on a large mouse move, and no screen blanking while the saver runs.
#pragma once

#include <cstdint>

#include "platform/platform.h"

extern std::uint8_t keys[256];  // 1 while the key with that virtual-key code is down
extern bool windowActive;       // false while the window is minimised
// An Escape key-down has arrived. Unlike its keys entry it stays set after the key-up, so a
// tap whose press and release both come between two frames still ends the run.
extern bool escapePressed;

std::intptr_t windowProcedure(platform::WindowHandle window, unsigned kind, std::uintptr_t wParam,
                              std::intptr_t lParam);
// Back to the start values (for tests).
void resetWindowProcedure();
