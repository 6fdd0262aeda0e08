// The physics of one frame, in the one order every frame has: the flight update, the autopilots,
// the simulation step. The show's frame and the night benchmark both run it.
#pragma once

// fpsNow: the frame rate pacing measured (0 before its first measurement).
void stepCity(float fpsNow);
