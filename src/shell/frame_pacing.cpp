// Frame pacing: counts frames, measures the rate every ten seconds, shows it in the window
// title and steers the per-frame sleep toward the desired rate.
#include "shell/frame_pacing.h"

#include <cstdio>


float fpsNow = 0.0f;
float sleepTime = 0.0f;
float desiredFps = 0.0f;
char fpsTitle[32];

namespace {

constexpr std::uint32_t kRateWindowMilliseconds = 10000;  // the rate is measured over 10 s
constexpr float kRateWindowSeconds = 10.0f;
constexpr float kDeadBand = 10.0f;   // frames per second either side of desiredFps
constexpr float kSleepStep = 10.0f;  // milliseconds per update
// The longest sleep: one frame a second. The rule alone never goes past it for a desired rate
// of -9 or more (at one frame a second the measured rate is within the dead band of those); a
// lower stored rate would make it grow without end until the show stopped answering.
constexpr float kLongestSleep = 1000.0f;

float frameCount = 0.0f;
// The tick count of the last update. It starts at 0 while the tick count runs from system
// start, so the first frame updates at once. Kept in milliseconds and compared by unsigned
// difference, so the measurement carries on across the 32-bit wrap of the tick count.
std::uint32_t lastRateTick = 0;

}  // namespace

void resetPacing() {
  fpsNow = 0.0f;
  sleepTime = 0.0f;
  desiredFps = 0.0f;
  frameCount = 0.0f;
  lastRateTick = 0;
  fpsTitle[0] = '\0';
}

PaceStep paceFrameAt(std::uint32_t tickMilliseconds) {
  PaceStep step{nullptr, 0};
  frameCount += 1.0f;
  if (tickMilliseconds - lastRateTick > kRateWindowMilliseconds) {
    lastRateTick = tickMilliseconds;
    // The span is a little over ten seconds (up to one frame more); the divisor stays 10.
    fpsNow = frameCount / kRateWindowSeconds;
    std::snprintf(fpsTitle, sizeof fpsTitle, "FPS: %.1f", static_cast<double>(fpsNow));
    step.title = fpsTitle;
    frameCount = 0.0f;
    // Too slow: sleep less, but never below nothing. Too fast: sleep more. The clamp sits
    // between the two, so a fast update after a clamp still adds its step.
    if (desiredFps - kDeadBand > fpsNow) sleepTime -= kSleepStep;
    if (sleepTime < 0.0f) sleepTime = 0.0f;
    if (desiredFps + kDeadBand < fpsNow) sleepTime += kSleepStep;
    if (sleepTime > kLongestSleep) sleepTime = kLongestSleep;
  }
  step.sleepMilliseconds = sleepTime > 0.0f ? static_cast<std::uint32_t>(sleepTime) : 0;  // truncated toward zero
  return step;
}
