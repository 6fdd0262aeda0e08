// Counts frames, measures the rate every 10 seconds, shows it in the title and sleeps: either
// steering the sleep toward the desired rate every 10 seconds (the show and the preview), or
// sleeping until each frame's due time (a run inside an X11 screensaver host).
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
  int rateUpdates = 0;  // measurements so far (the first, at the first frame, counts one frame)
  char fpsTitle[32] = {};  // the title text of the last update, "FPS: %.1f"
  // The frame deadlines: frame n after the origin is due at originTick + n * 1000 / desiredFps
  // milliseconds, so the rounding of one frame never carries into the next.
  bool deadlineStarted = false;
  std::uint32_t deadlineOriginTick = 0;
  std::uint64_t framesSinceOrigin = 0;
};
extern Pacing pacing;

// Which rule decides the sleep after each frame.
enum class PacingRule {
  // The show and the preview: every 10 seconds the sleep moves 10 ms toward desiredFps unless
  // the measured rate is within 10 of it.
  SteerEveryTenSeconds,
  // A host's run: each frame waits until it is due, 1000 / desiredFps ms after the one before,
  // so the rate holds from the first second. An infinite rate never waits; a rate below one
  // frame a second waits one second.
  FrameDeadline,
};

// What one frame's pacing asks of the frame loop: a new window title (null unless this frame
// updated the rate) and the sleep that follows.
struct PaceStep {
  const char* title;
  std::uint32_t sleepMilliseconds;
};

// Once per frame, at the tick count of the frame: count it and, every 10 seconds, measure the
// rate, format the title and move the sleep toward desiredFps. The caller sets the title and
// sleeps. A frame the window does not show (shown false: minimised, or shown nowhere) is not
// counted, and the next measurement covers ten seconds of frames shown after it.
PaceStep paceFrameAt(std::uint32_t tickMilliseconds, bool shown = true);
// Once per frame, at the tick count of the frame: count and measure as above, and sleep until
// this frame is due. Frames a little late are made up by not sleeping; a frame more than a
// quarter of a second (or one frame interval, if longer) late starts the deadlines again from
// now instead of hurrying through a burst to catch up.
PaceStep paceToDeadlineAt(std::uint32_t tickMilliseconds, bool shown = true);
// The frame rate the flight's forces are scaled for: the measured one; but a run paced to
// deadlines holds its rate from the first frame, so until a whole ten-second window has been
// measured it is the rate aimed at (when that is finite), not the 0 of no measurement yet,
// which would let the planes crawl through the first ten seconds.
float flightRate(PacingRule rule);
// The frame loop's one call: the rule's pacing at that tick count.
PaceStep paceFrameBy(PacingRule rule, std::uint32_t tickMilliseconds, bool shown = true);
