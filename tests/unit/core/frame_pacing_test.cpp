// Frame pacing on an injected tick count: the ten-second update, the title text, the sleep's
// dead band and clamp, and the 32-bit wrap of the tick count.
#include "shell/frame_pacing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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

}  // namespace
