// Counts frames, measures the rate every 10 seconds, shows it in the title and sleeps.
#pragma once

#include <cstdint>

extern float fpsNow;      // frames per second at the last update
extern float sleepTime;   // milliseconds slept after each frame
extern float desiredFps;  // the rate aimed at; 0 in preview
extern char fpsTitle[32];  // the title text of the last update, "FPS: %.1f"

// Once per frame: count, update every 10 seconds, then sleep.
void paceFrame();
// The bookkeeping of paceFrame at a given tick count; returns the milliseconds to sleep.
std::uint32_t paceFrameAt(std::uint32_t tickMilliseconds);
// Back to the start values (for tests).
void resetPacing();
