// Keys into actions: one-shot actions on key-down, held keys once per frame.
#pragma once

#include <cstdint>

extern const int cameraModeCount;

void keyDownActions(unsigned virtualKey);
// The next of the cameraModeCount cameras, after the last the first (the C key's action).
void nextCamera();
// keysDown: 1 for each virtual-key code that is down, as the window procedure records them.
void applyHeldKeys(const std::uint8_t (&keysDown)[256]);
