// Frame pacing: counts frames, measures the rate every ten seconds, shows it in the window
// title and sleeps, by one of two rules: the show's sleep steered toward the desired rate, or a
// host run's sleep until the next frame is due.
#include "shell/frame_pacing.h"

#include <algorithm>
#include <cassert>
#include <cmath>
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
// How late a host run's frame may be and still be made up by the frames after it, in ms.
constexpr double kLongestCatchUp = 250.0;

// Counts the frame and, more than ten seconds after the last update, measures the rate and
// formats the title. Says whether this frame updated. A frame the window does not show is not
// counted and starts the ten seconds again: the rate is that of frames seen, and one measured
// while nothing was shown (a compositor holds back a hidden window's frames) would scale the
// flight for a crawl once the window shows again.
bool countFrame(std::uint32_t tickMilliseconds, bool shown) {
  if (!shown) {
    pacing.frameCount = 0.0f;
    pacing.lastRateTick = tickMilliseconds;
    return false;
  }
  pacing.frameCount += 1.0f;
  if (tickMilliseconds - pacing.lastRateTick <= kRateWindowMilliseconds) return false;
  pacing.lastRateTick = tickMilliseconds;
  pacing.rateUpdates += pacing.rateUpdates < 2;
  // The span is a little over ten seconds (up to one frame more); the divisor stays 10.
  pacing.fpsNow = pacing.frameCount / kRateWindowSeconds;
  std::snprintf(pacing.fpsTitle, sizeof pacing.fpsTitle, "FPS: %.1f",
                static_cast<double>(pacing.fpsNow));
  pacing.frameCount = 0.0f;
  return true;
}

// Milliseconds from one frame's due time to the next: 0 for an infinite rate (flat out), at
// most one second.
double frameInterval(float desiredFps) {
  if (!(desiredFps >= 1.0f)) return kLongestSleep;  // below one a second, or not a number
  return 1000.0 / static_cast<double>(desiredFps);
}

}  // namespace

PaceStep paceFrameAt(std::uint32_t tickMilliseconds, bool shown) {
  PaceStep step{nullptr, 0};
  if (countFrame(tickMilliseconds, shown)) {
    step.title = pacing.fpsTitle;
    // Too slow: sleep less, but never below nothing. Too fast: sleep more. The clamp sits
    // between the two, so a fast update after a clamp still adds its step.
    if (pacing.desiredFps - kDeadBand > pacing.fpsNow) pacing.sleepTime -= kSleepStep;
    if (pacing.sleepTime < 0.0f) pacing.sleepTime = 0.0f;
    if (pacing.desiredFps + kDeadBand < pacing.fpsNow) pacing.sleepTime += kSleepStep;
    if (pacing.sleepTime > kLongestSleep) pacing.sleepTime = kLongestSleep;
    assert(pacing.sleepTime >= 0.0f && pacing.sleepTime <= kLongestSleep);
  }
  // Truncated toward zero.
  step.sleepMilliseconds =
      pacing.sleepTime > 0.0f ? static_cast<std::uint32_t>(pacing.sleepTime) : 0;
  return step;
}

PaceStep paceToDeadlineAt(std::uint32_t tickMilliseconds, bool shown) {
  PaceStep step{nullptr, 0};
  if (countFrame(tickMilliseconds, shown)) step.title = pacing.fpsTitle;
  const double interval = frameInterval(pacing.desiredFps);
  assert(interval >= 0.0 && interval <= kLongestSleep);  // whatever rate is stored
  bool restart = !pacing.deadlineStarted;
  std::int32_t wait = 0;
  if (!restart) {
    ++pacing.framesSinceOrigin;
    // Whole milliseconds from the origin, wrapped as the tick count wraps.
    const auto offset = static_cast<std::uint32_t>(static_cast<std::uint64_t>(
        std::floor(static_cast<double>(pacing.framesSinceOrigin) * interval)));
    wait = static_cast<std::int32_t>(pacing.deadlineOriginTick + offset - tickMilliseconds);
    // A frame late by up to a quarter of a second (a busy machine woke us late, a slow frame)
    // skips its sleep, and the next ones catch up, so the rate holds on average. Later than
    // that (a stalled or suspended machine) the deadlines start again from now rather than
    // hurry through a burst of frames. A due time further ahead than one interval means the
    // rate changed: start again too.
    const double mostLate = std::max(interval, kLongestCatchUp);
    restart = -static_cast<double>(wait) > mostLate || static_cast<double>(wait) > interval + 1.0;
  }
  if (restart) {
    pacing.deadlineStarted = true;
    pacing.deadlineOriginTick = tickMilliseconds;
    pacing.framesSinceOrigin = 0;
    wait = 0;  // the first frame of a run of deadlines is due now
  }
  step.sleepMilliseconds = wait > 0 ? static_cast<std::uint32_t>(wait) : 0;
  pacing.sleepTime = static_cast<float>(step.sleepMilliseconds);
  return step;
}

float flightRate(PacingRule rule) {
  const bool holdsRate = rule == PacingRule::FrameDeadline && std::isfinite(pacing.desiredFps) &&
                         pacing.desiredFps >= 1.0f;
  return holdsRate && pacing.rateUpdates < 2 ? pacing.desiredFps : pacing.fpsNow;
}

PaceStep paceFrameBy(PacingRule rule, std::uint32_t tickMilliseconds, bool shown) {
  return rule == PacingRule::FrameDeadline ? paceToDeadlineAt(tickMilliseconds, shown)
                                           : paceFrameAt(tickMilliseconds, shown);
}
