// The frame as the loop runs it: the rate pacing measured flies the planes, the autopilots fly
// in the same frame, the drawing happens only while the window is active, and Escape ends the
// loop only in runs that end on it.
#include "shell/frame_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gl/gl_window.h"
#include "gl/overlay_font.h"
#include "physics/flight_control.h"
#include "render/primitives.h"
#include "scene_fixture.h"
#include "shell/frame_pacing.h"
#include "shell/launch.h"
#include "shell/window_procedure.h"
#include "test_display.h"

namespace {

class FrameLoopTest : public scenefixture::SceneTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::ensureTestDisplay());
    SceneTest::SetUp();
    context_ = std::make_unique<testsupport::GlTestContext>(64, 48);
    ASSERT_TRUE(context_->ok());
    presentation.glWindow = context_->window();
    presentation.glDeviceContext = context_->deviceContext();
    view.sphereList = 0;
    initRenderState("");
    resizeViewport(64, 48);
    buildOverlayFont();
    pacing = {};
    input = {};
    launch = parseLaunch("/s");
  }
  void TearDown() override {
    deleteOverlayFont();
    presentation.glWindow = 0;
    presentation.glDeviceContext = 0;
    context_.reset();
    launch = Launch{};
    input = {};
    pacing = {};
    SceneTest::TearDown();
  }
  std::unique_ptr<testsupport::GlTestContext> context_;
};

TEST_F(FrameLoopTest, FliesWithTheRatePacingMeasuredAndRunsTheAutopilotsInTheSameFrame) {
  for (int k = 1; k < kPlaneCount; ++k) {
    scene.planes[k].autopilotOn = true;
    scene.planes[k].PlaneState = 1;
  }
  startFlying();  // as the show starts: nothing switched on, camera 1
  for (int k = 1; k < kPlaneCount; ++k) scene.planes[k].autopilotOn = true;
  const int leadState = scene.planes[0].PlaneState;
  ASSERT_EQ(runFrame(), FrameEnd::None);
  // The first frame measures 0.1 frames per second: below 10, so a speed factor of 1.
  EXPECT_FLOAT_EQ(pacing.fpsNow, 0.1f);
  EXPECT_FLOAT_EQ(flight.fpsNow, 0.1f);
  EXPECT_EQ(flight.speedFactor, 1);
  int planned = 0;
  for (int k = 1; k < kPlaneCount; ++k) planned += scene.planes[k].PlaneState != 1;
  EXPECT_GT(planned, 0);  // routes were planned in this frame
  EXPECT_EQ(scene.planes[0].PlaneState, leadState);  // plane 0 has no autopilot
}

// A run in a host's window: every plane, plane 0 too, plans and flies from the first frame, with
// the forces of the rate the run holds; the cameras take turns every 20 seconds.
TEST_F(FrameLoopTest, AHostRunFliesEveryPlaneFromTheFirstFrameAndToursTheCameras) {
  const char* words[] = {"vantorel", "--root"};
  launch = parseArguments(2, words, "0x40000C");
  pacing.desiredFps = launch.fps;
  startFlying();
  for (const Plane& p : scene.planes) EXPECT_TRUE(p.autopilotOn);
  EXPECT_EQ(view.cameraMode, 1);
  ASSERT_EQ(runFrame(), FrameEnd::None);
  EXPECT_EQ(flight.speedFactor, 33) << "1000 / 30, not the crawl of an unmeasured rate";
  for (const Plane& p : scene.planes) EXPECT_NE(p.PlaneState, kPlanRoute) << "planned at once";
  std::vector<int> cameras{view.cameraMode};
  // Frames are paced at 30 a second by the real clock; the test makes the tour's time pass by
  // moving its start back.
  for (int turn = 0; turn < 5; ++turn) {
    cameraTour.shownSince -= kCameraTourSeconds * 1000u;
    ASSERT_EQ(runFrame(), FrameEnd::None);
    cameras.push_back(view.cameraMode);
  }
  EXPECT_EQ(cameras, (std::vector<int>{1, 2, 3, 4, 5, 1}));
}

TEST_F(FrameLoopTest, DrawsOnlyWhileTheWindowIsActive) {
  // Drawing the scene makes the sphere list; an inactive window's frame never draws.
  input.windowActive = false;
  EXPECT_EQ(runFrame(), FrameEnd::None);
  EXPECT_EQ(view.sphereList, 0u);
  input.windowActive = true;
  EXPECT_EQ(runFrame(), FrameEnd::None);
  EXPECT_NE(view.sphereList, 0u);
}

TEST_F(FrameLoopTest, AnEscapePressEndsTheRunAtTheNextFrameEvenWhenAlreadyReleased) {
  struct Case {
    const char* name;
    bool release;        // the key-up came before the frame too
    bool exitOnEscape;   // the run ends on Escape
    FrameEnd expected;
  };
  const Case cases[] = {
      {"held", false, true, FrameEnd::Escape},
      {"tapped between two frames", true, true, FrameEnd::Escape},
      {"held where Escape does not end the run", false, false, FrameEnd::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    input = {};
    launch.exitOnEscape = c.exitOnEscape;
    EXPECT_EQ(runFrame(), FrameEnd::None);
    windowProcedure(presentation.glWindow, platform::kMsgKeyDown, platform::kVkEscape, 0);
    if (c.release) windowProcedure(presentation.glWindow, platform::kMsgKeyUp, platform::kVkEscape, 0);
    EXPECT_EQ(runFrame(), c.expected);
  }
}

}  // namespace
