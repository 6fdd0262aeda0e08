// Keys into actions: one-shot actions on key-down, held keys once per frame.
#pragma once

extern const int cameraModeCount;

void keyDownActions(unsigned virtualKey);
void applyHeldKeys();
