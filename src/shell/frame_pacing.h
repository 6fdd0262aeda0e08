// Counts frames, measures the rate every 10 seconds, shows it in the title and sleeps.
#pragma once

#include <cstdint>

extern float fpsNow;      // frames per second at the last update
extern float sleepTime;   // milliseconds slept after each frame, 0 to 1000
extern float desiredFps;  // the rate aimed at; 0 in preview
extern char fpsTitle[32];  // the title text of the last update, "FPS: %.1f"

// What one frame's pacing asks of the frame loop: a new window title (null unless this frame
// updated the rate) and the sleep that follows.
struct PaceStep {
  const char* title;
  std::uint32_t sleepMilliseconds;
};

// Once per frame, at the tick count of the frame: count it and, every 10 seconds, measure the
// rate, format the title and move the sleep toward desiredFps. The caller sets the title and
// sleeps.
PaceStep paceFrameAt(std::uint32_t tickMilliseconds);
// Back to the start values (for tests).
void resetPacing();
