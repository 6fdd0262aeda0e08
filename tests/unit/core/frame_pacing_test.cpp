// Frame pacing on an injected tick count: the ten-second update, the title text, the sleep's
// dead band and clamp, and the 32-bit wrap of the tick count; and the host run's frame deadlines
// on a fake clock.
#include "shell/frame_pacing.h"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr std::uint32_t kStart = 5000000;  // a system up for well over ten seconds

class FramePacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pacing = {};
    tick = kStart;
    paceFrameAt(tick);  // the first frame updates at once
  }
  void TearDown() override { pacing = {}; }

  // Runs frames so that the next update measures `frames` frames; returns the sleep then.
  std::uint32_t measure(int frames) {
    for (int i = 1; i < frames; ++i) paceFrameAt(tick + static_cast<std::uint32_t>(i));
    tick += 10001;
    return paceFrameAt(tick).sleepMilliseconds;
  }

  std::uint32_t tick = kStart;
};

TEST_F(FramePacingTest, FirstFrameReportsOneTenthAndSetsTheTitle) {
  EXPECT_FLOAT_EQ(pacing.fpsNow, 0.1f);
  EXPECT_STREQ(pacing.fpsTitle, "FPS: 0.1");
  EXPECT_EQ(pacing.sleepTime, 0.0f);
}

TEST_F(FramePacingTest, UpdatesOnlyAfterMoreThanTenSecondsAndDividesByTen) {
  for (int i = 1; i < 300; ++i) paceFrameAt(tick + static_cast<std::uint32_t>(i));
  const PaceStep quiet = paceFrameAt(tick + 10000);  // exactly ten seconds is not enough
  EXPECT_EQ(quiet.sleepMilliseconds, 0u);
  EXPECT_EQ(quiet.title, nullptr);  // the title stays as it is
  EXPECT_FLOAT_EQ(pacing.fpsNow, 0.1f);
  const PaceStep update = paceFrameAt(tick + 10001);
  EXPECT_FLOAT_EQ(pacing.fpsNow, 30.1f);  // 301 frames, divided by 10 whatever the span
  EXPECT_STREQ(update.title, "FPS: 30.1");
}

TEST_F(FramePacingTest, SleepStepsTowardTheDesiredRateOutsideTheDeadBand) {
  struct Case {
    float desired;
    float sleepBefore;
    int frames;  // measured rate = frames / 10
    float sleepAfter;
  };
  const Case cases[] = {
      {30, 0, 450, 10},   // 45 fps: too fast, sleep more
      {30, 20, 400, 20},  // 40 fps: inside the band (its upper edge)
      {30, 20, 401, 30},  // 40.1 fps: just outside
      {30, 20, 200, 20},  // 20 fps: the lower edge
      {30, 20, 199, 10},  // 19.9 fps: too slow, sleep less
      {30, 0, 150, 0},    // 15 fps with no sleep: stays at 0
      {30, 5, 150, 0},    // the decrease is clamped at 0
      {0, 0, 600, 10},    // preview: anything above 10 fps adds sleep
      {0, 40, 100, 40},   // preview at 10 fps: settled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "desired " << c.desired << ", frames " << c.frames);
    pacing.desiredFps = c.desired;
    pacing.sleepTime = c.sleepBefore;
    EXPECT_EQ(measure(c.frames), static_cast<std::uint32_t>(c.sleepAfter));
    EXPECT_FLOAT_EQ(pacing.sleepTime, c.sleepAfter);
  }
}

TEST_F(FramePacingTest, ThreeSlowUpdatesBringThirtyMillisecondsBackToZeroAndNoLower) {
  pacing.desiredFps = 30;
  pacing.sleepTime = 30;
  const float expected[] = {20, 10, 0, 0};
  for (float want : expected) {
    measure(120);  // 12 fps
    EXPECT_FLOAT_EQ(pacing.sleepTime, want);
  }
}

// A stored rate of -10 or lower is always "too fast": the sleep stops at one frame a second
// instead of growing until the show no longer answers.
TEST_F(FramePacingTest, SleepNeverPassesOneSecondWhateverTheDesiredRate) {
  const float rates[] = {-10, -1000, -2147483648.0f};
  for (float desired : rates) {
    SCOPED_TRACE(desired);
    pacing.desiredFps = desired;
    pacing.sleepTime = 990;
    EXPECT_EQ(measure(3), 1000u);  // 0.3 frames per second is still too fast for it
    EXPECT_EQ(measure(1), 1000u);
    EXPECT_FLOAT_EQ(pacing.sleepTime, 1000);
  }
  pacing.desiredFps = 30;  // a sane rate brings it back down as before
  EXPECT_EQ(measure(5), 990u);
}

TEST_F(FramePacingTest, SleepIsTruncatedTowardZero) {
  pacing.sleepTime = 12.9f;
  EXPECT_EQ(paceFrameAt(tick + 1).sleepMilliseconds, 12u);
}

TEST_F(FramePacingTest, KeepsUpdatingAcrossTheTickCountWrap) {
  pacing = {};
  tick = 0xFFFFFFFFu - 3000;
  paceFrameAt(tick);
  ASSERT_STREQ(pacing.fpsTitle, "FPS: 0.1");
  // 6.5 seconds later the count has wrapped to a small number: not yet ten seconds.
  for (int i = 0; i < 99; ++i) paceFrameAt(3500);
  EXPECT_FLOAT_EQ(pacing.fpsNow, 0.1f);
  // 10.5 seconds after the last update: it happens, although the new count is tiny.
  paceFrameAt(7500);
  EXPECT_FLOAT_EQ(pacing.fpsNow, 10.0f);
  EXPECT_STREQ(pacing.fpsTitle, "FPS: 10.0");
  paceFrameAt(7500 + 10001);
  EXPECT_FLOAT_EQ(pacing.fpsNow, 0.1f);
}

// A fake clock driving the deadline pacer as the frame loop does: pace at the frame's start,
// sleep what it asks, then spend `work` milliseconds on the frame.
class DeadlinePacingTest : public ::testing::Test {
 protected:
  void SetUp() override { pacing = {}; }
  void TearDown() override { pacing = {}; }

  // The tick at which each frame's work starts (after its sleep).
  std::vector<std::uint32_t> run(int frames, std::uint32_t work) {
    std::vector<std::uint32_t> starts;
    for (int i = 0; i < frames; ++i) {
      clock += paceToDeadlineAt(clock).sleepMilliseconds;
      starts.push_back(clock);
      clock += work;
    }
    return starts;
  }

  std::uint32_t clock = kStart;
};

TEST_F(DeadlinePacingTest, FramesAreDueEveryThousandOverNMillisecondsWithoutDrift) {
  struct Case {
    float fps;
    std::uint32_t work;  // milliseconds each frame takes
  };
  const Case cases[] = {{30, 5}, {30, 0}, {30, 33}, {15, 20}, {60, 9}, {24, 1}, {29.97f, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fps << " fps, frames of " << c.work << " ms");
    pacing = {};
    pacing.desiredFps = c.fps;
    clock = kStart;
    const int frames = 3000;  // 100 s at 30 fps: any rounding that carried over would show
    const std::vector<std::uint32_t> starts = run(frames, c.work);
    for (int n = 0; n < frames; ++n) {
      const auto due = kStart + static_cast<std::uint32_t>(n * (1000.0 / c.fps));
      ASSERT_EQ(starts[static_cast<std::size_t>(n)], due) << "frame " << n;
    }
  }
}

TEST_F(DeadlinePacingTest, KeepsTheRateAcrossTheTickCountWrap) {
  pacing.desiredFps = 30;
  clock = 0xFFFFFFFFu - 1000;
  const std::uint32_t origin = clock;
  const std::vector<std::uint32_t> starts = run(90, 4);
  for (std::uint32_t n = 0; n < 90; ++n)
    ASSERT_EQ(starts[n], origin + static_cast<std::uint32_t>(n * 1000.0 / 30)) << "frame " << n;
}

// Frames late by up to a quarter of a second are made up by the frames after them; a longer
// stall starts the deadlines again instead of running a burst of frames without sleep.
TEST_F(DeadlinePacingTest, LateFramesAreMadeUpUnlessTheStallIsLong) {
  pacing.desiredFps = 20;  // due every 50 ms
  run(3, 10);              // frames at 0, 50, 100; the clock is at 110
  clock += 110;            // the third frame took 120 ms: the fourth (due at 150) is 70 ms late
  EXPECT_EQ(paceToDeadlineAt(clock).sleepMilliseconds, 0u);
  clock += 10;  // the fifth, due at 200, is 30 ms late
  EXPECT_EQ(paceToDeadlineAt(clock).sleepMilliseconds, 0u);
  clock += 10;
  EXPECT_EQ(paceToDeadlineAt(clock).sleepMilliseconds, 250u - 240u);  // back on the grid
  clock = kStart + 250 + 10 + 300;  // a stall of 300 ms: the next frame, due at 300, is 260 late
  EXPECT_EQ(paceToDeadlineAt(clock).sleepMilliseconds, 0u);
  const std::uint32_t restart = clock;
  const std::vector<std::uint32_t> after = run(4, 10);
  EXPECT_EQ(after, (std::vector<std::uint32_t>{restart + 50, restart + 100, restart + 150,
                                               restart + 200}));
}

// At one frame a second a frame is made up when it is late by up to a whole interval.
TEST_F(DeadlinePacingTest, ASlowRateCatchesUpWithinOneInterval) {
  pacing.desiredFps = 1;
  run(1, 0);
  clock += 1900;  // the next frame, due at 1000, is 900 ms late: no wait, and the one after on time
  EXPECT_EQ(paceToDeadlineAt(clock).sleepMilliseconds, 0u);
  EXPECT_EQ(paceToDeadlineAt(clock).sleepMilliseconds, 100u);
}

TEST_F(DeadlinePacingTest, FlatOutNeverWaitsAndASlowRateWaitsOneSecond) {
  struct Case {
    float fps;
    std::uint32_t interval;
  };
  const Case cases[] = {
      {std::numeric_limits<float>::infinity(), 0}, {999999, 0}, {1, 1000},
      {0.5f, 1000}, {0, 1000}, {-5, 1000}, {std::numeric_limits<float>::quiet_NaN(), 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    pacing = {};
    pacing.desiredFps = c.fps;
    clock = kStart;
    const std::vector<std::uint32_t> starts = run(5, 2);
    for (std::uint32_t n = 1; n < 5; ++n)
      EXPECT_EQ(starts[n] - starts[n - 1], std::max<std::uint32_t>(c.interval, 2u));
  }
}

TEST_F(DeadlinePacingTest, MeasuresTheRateAndSetsTheTitleEveryTenSeconds) {
  pacing.desiredFps = 30;
  EXPECT_STREQ(paceToDeadlineAt(clock).title, "FPS: 0.1");  // the first frame, as the show's
  int titles = 0;
  for (int i = 0; i < 600; ++i) {
    const PaceStep step = paceToDeadlineAt(clock);
    if (step.title) ++titles;
    clock += step.sleepMilliseconds + 3;
  }
  EXPECT_EQ(titles, 1);  // 20 s of frames: one more update, at ten seconds
  EXPECT_NEAR(pacing.fpsNow, 30.0f, 0.15f);
}

TEST_F(DeadlinePacingTest, TheRuleChoosesThePacer) {
  pacing.desiredFps = 30;
  pacing.sleepTime = 20;
  paceFrameBy(PacingRule::SteerEveryTenSeconds, clock);  // the first update: 0.1 fps is too slow
  EXPECT_EQ(paceFrameBy(PacingRule::SteerEveryTenSeconds, clock + 1).sleepMilliseconds, 10u);
  pacing = {};
  pacing.desiredFps = 30;
  paceFrameBy(PacingRule::FrameDeadline, clock);
  EXPECT_EQ(paceFrameBy(PacingRule::FrameDeadline, clock + 1).sleepMilliseconds, 32u);
}

// The forces are scaled for the rate a deadline run holds from its first frame, until a whole
// ten-second window has been measured; the show's steered sleep uses what it measured.
TEST_F(DeadlinePacingTest, FlightRateIsTheHeldRateUntilAWholeWindowIsMeasured) {
  struct Case {
    const char* name;
    PacingRule rule;
    float desired;
    int frames;  // 30 a second
    float flightRate;
  };
  const Case cases[] = {
      {"deadline, first frame", PacingRule::FrameDeadline, 30, 1, 30},
      {"deadline, 9 s in", PacingRule::FrameDeadline, 30, 270, 30},
      {"deadline, measured after 10 s", PacingRule::FrameDeadline, 30, 320, -1},
      {"deadline, flat out: nothing to hold", PacingRule::FrameDeadline, INFINITY, 1, 0.1f},
      {"steered show, first frame", PacingRule::SteerEveryTenSeconds, 30, 1, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pacing = {};
    pacing.desiredFps = c.desired;
    for (int i = 0; i < c.frames; ++i) paceFrameBy(c.rule, clock + static_cast<std::uint32_t>(i) * 1000 / 30);
    EXPECT_FLOAT_EQ(flightRate(c.rule), c.flightRate < 0 ? pacing.fpsNow : c.flightRate);
    if (c.flightRate < 0) {
      EXPECT_NEAR(pacing.fpsNow, 30.0f, 0.2f);
    }
  }
}

// A window shown nowhere (a compositor asks for its frames a few times a second, or none) keeps
// the rate it had: frames not shown are not counted, and the first measurement after it shows
// again covers ten seconds of frames shown, so the flight is never scaled for a crawl.
TEST_F(DeadlinePacingTest, FramesNotShownLeaveTheMeasuredRateAlone) {
  for (PacingRule rule : {PacingRule::FrameDeadline, PacingRule::SteerEveryTenSeconds}) {
    SCOPED_TRACE(rule == PacingRule::FrameDeadline ? "deadline" : "steered");
    pacing = {};
    pacing.desiredFps = 30;
    std::uint32_t now = clock;
    auto frames = [&](int count, int perSecond, bool shown) {
      for (int i = 0; i < count; ++i, now += 1000 / perSecond) paceFrameBy(rule, now, shown);
    };
    frames(25 * 30, 30, true);   // 25 s shown: measured at 30
    ASSERT_NEAR(pacing.fpsNow, 30.0f, 0.5f);
    frames(60 * 4, 4, false);    // a minute hidden, 4 frames a second
    EXPECT_NEAR(pacing.fpsNow, 30.0f, 0.5f);
    EXPECT_NEAR(flightRate(rule), 30.0f, 0.5f);
    frames(9 * 30, 30, true);    // shown again: no measurement of a part of ten seconds
    EXPECT_NEAR(pacing.fpsNow, 30.0f, 0.5f);
    frames(2 * 30, 30, true);    // and the next covers frames shown only
    EXPECT_NEAR(pacing.fpsNow, 30.0f, 0.5f);
  }
}

}  // namespace
