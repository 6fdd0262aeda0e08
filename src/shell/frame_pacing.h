// Counts frames, measures the rate every 10 seconds, shows it in the title and sleeps.
#pragma once

#include <cstdint>

// The pacing's state; `pacing = {}` starts it again.
struct Pacing {
  float fpsNow = 0;      // frames per second at the last update
  float sleepTime = 0;   // milliseconds slept after each frame, 0 to 1000
  float desiredFps = 0;  // the rate aimed at; 0 in preview
  float frameCount = 0;  // frames counted since the last update
  // The tick count of the last update. It starts at 0 while the tick count runs from system
  // start, so the first frame updates at once. Kept in milliseconds and compared by unsigned
  // difference, so the measurement carries on across the 32-bit wrap of the tick count.
  std::uint32_t lastRateTick = 0;
  char fpsTitle[32] = {};  // the title text of the last update, "FPS: %.1f"
};
extern Pacing pacing;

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
