// Placeholder for the keyboard controls while they are written.
#include "shell/keyboard_controls.h"

void keyDownActions(unsigned) {}
void applyHeldKeys() {}

#include "navigation/autopilot.h"
void runAutopilot(int) {}
