// Frame pacing: counts frames, measures the rate every ten seconds, shows it in the window
// title and steers the per-frame sleep toward the desired rate.
#include "shell/frame_pacing.h"

#include <cstdio>

Pacing pacing;

namespace {

constexpr std::uint32_t kRateWindowMilliseconds = 10000;  // the rate is measured over 10 s
constexpr float kRateWindowSeconds = 10.0f;
constexpr float kDeadBand = 10.0f;   // frames per second either side of desiredFps
constexpr float kSleepStep = 10.0f;  // milliseconds per update
// The longest sleep: one frame a second. The rule alone never goes past it for a desired rate
// of -9 or more (at one frame a second the measured rate is within the dead band of those); a
// lower stored rate would make it grow without end until the show stopped answering.
constexpr float kLongestSleep = 1000.0f;

}  // namespace

PaceStep paceFrameAt(std::uint32_t tickMilliseconds) {
  PaceStep step{nullptr, 0};
  pacing.frameCount += 1.0f;
  if (tickMilliseconds - pacing.lastRateTick > kRateWindowMilliseconds) {
    pacing.lastRateTick = tickMilliseconds;
    // The span is a little over ten seconds (up to one frame more); the divisor stays 10.
    pacing.fpsNow = pacing.frameCount / kRateWindowSeconds;
    std::snprintf(pacing.fpsTitle, sizeof pacing.fpsTitle, "FPS: %.1f",
                  static_cast<double>(pacing.fpsNow));
    step.title = pacing.fpsTitle;
    pacing.frameCount = 0.0f;
    // Too slow: sleep less, but never below nothing. Too fast: sleep more. The clamp sits
    // between the two, so a fast update after a clamp still adds its step.
    if (pacing.desiredFps - kDeadBand > pacing.fpsNow) pacing.sleepTime -= kSleepStep;
    if (pacing.sleepTime < 0.0f) pacing.sleepTime = 0.0f;
    if (pacing.desiredFps + kDeadBand < pacing.fpsNow) pacing.sleepTime += kSleepStep;
    if (pacing.sleepTime > kLongestSleep) pacing.sleepTime = kLongestSleep;
  }
  // Truncated toward zero.
  step.sleepMilliseconds =
      pacing.sleepTime > 0.0f ? static_cast<std::uint32_t>(pacing.sleepTime) : 0;
  return step;
}
