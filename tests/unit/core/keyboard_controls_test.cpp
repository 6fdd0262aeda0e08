// Keyboard controls on a real world: one-shot key-down actions through the window procedure,
// held keys once per frame on plane 0 and the hover tuning values.
#include "shell/keyboard_controls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "physics/flight_control.h"
#include "physics/scene.h"
#include "platform/platform.h"
#include "render/primitives.h"
#include "scene_fixture.h"
#include "shell/window_procedure.h"

namespace {

// Sends a key-down the way the platform does: through the window procedure.
void pressKey(unsigned code) {
  windowProcedure(0, platform::kMsgKeyDown, code, 0);
  windowProcedure(0, platform::kMsgKeyUp, code, 0);
}

class KeyboardTest : public scenefixture::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    input = {};
    view.cameraMode = 1;
    tuning.desiredZ = 5.0f;
    tuning.zforce = 13.982993f;
    tuning.zinc = 0.001f;
    flight.speedFactor = 10;
    scenefixture::clearForces();
  }
  void TearDown() override {
    input = {};
    SceneTest::TearDown();
  }
};

TEST_F(KeyboardTest, CameraCyclesThroughFiveModes) {
  for (unsigned key : {unsigned('C'), unsigned(platform::kVkNumpad3)}) {
    view.cameraMode = 1;
    const int expected[] = {2, 3, 4, 5, 1};
    for (int mode : expected) {
      pressKey(key);
      EXPECT_EQ(view.cameraMode, mode) << "key " << key;
    }
  }
  pressKey('X');
  EXPECT_EQ(view.cameraMode, 1);
}

TEST_F(KeyboardTest, WReplacesPlaneZerosProjectile) {
  pressKey('W');
  ASSERT_EQ(scene.planes[0].projectileCount, 1);
  const dBodyID first = scene.planes[0].projectileBody;
  ASSERT_NE(first, nullptr);
  pressKey('W');
  EXPECT_EQ(scene.planes[0].projectileCount, 1);
  EXPECT_NE(scene.planes[0].projectileBody, nullptr);
  for (int k = 1; k < kPlaneCount; ++k) EXPECT_EQ(scene.planes[k].projectileCount, 0);
}

// Two Ctrl presses give every autopilot of planes 1 to 10 its first flag back; each of them has
// been switched off once in between, so each ends up planning anew.
TEST_F(KeyboardTest, TwoCtrlPressesRestoreTheFlagsAndLeaveEveryPlanePlanning) {
  bool before[kPlaneCount];
  for (int k = 0; k < kPlaneCount; ++k) {
    scene.planes[k].autopilotOn = k >= 1 && k % 3 == 0;
    scene.planes[k].PlaneState = k % 3;  // 0, 1 and 2 all occur
    before[k] = scene.planes[k].autopilotOn;
  }
  pressKey(platform::kVkControl);
  for (int k = 1; k < kPlaneCount; ++k) {
    EXPECT_NE(scene.planes[k].autopilotOn, before[k]) << "plane " << k;
    if (before[k]) {
      EXPECT_EQ(scene.planes[k].PlaneState, 1) << "plane " << k << " was switched off";
    } else {
      EXPECT_EQ(scene.planes[k].PlaneState, k % 3) << "switching on must leave the state alone";
    }
  }
  pressKey(platform::kVkControl);
  for (int k = 1; k < kPlaneCount; ++k) {
    EXPECT_EQ(scene.planes[k].autopilotOn, before[k]) << "plane " << k;
    EXPECT_EQ(scene.planes[k].PlaneState, 1) << "plane " << k;
  }
  EXPECT_FALSE(scene.planes[0].autopilotOn);
  EXPECT_EQ(scene.planes[0].PlaneState, 0);
}

// Every key code pressed, and every key held for a frame: plane 0 never gets an autopilot.
TEST_F(KeyboardTest, PlaneZeroNeverGetsAnAutopilot) {
  for (unsigned code = 0; code < 256; ++code) {
    pressKey(code);
    EXPECT_FALSE(scene.planes[0].autopilotOn) << "after key " << code;
  }
  std::memset(input.keys, 1, sizeof input.keys);
  applyHeldKeys(input.keys);
  EXPECT_FALSE(scene.planes[0].autopilotOn);
}

// The forces each held key adds to plane 0's spheres in one frame (speedFactor 10), or the
// tuning value it changes.
TEST_F(KeyboardTest, HeldKeysFlyPlaneZero) {
  struct Case {
    const char* name;
    unsigned keys[2];
    float tailX, tailY, tipX;
  } cases[] = {
      {"up", {platform::kVkUp, 0}, 10, 0, 10},
      {"down", {platform::kVkDown, 0}, -10, 0, -10},
      {"left", {platform::kVkLeft, 0}, 0, -3, 0},
      {"right", {platform::kVkRight, 0}, 0, 3, 0},
      {"up and left in the same frame", {platform::kVkUp, platform::kVkLeft}, 10, -3, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    input = {};
    scenefixture::clearForces();
    for (unsigned key : c.keys)
      if (key) input.keys[key] = 1;
    applyHeldKeys(input.keys);
    const scenefixture::PlaneForces f = scenefixture::forcesOn(0);
    EXPECT_FLOAT_EQ(f.tail[0], c.tailX);
    EXPECT_FLOAT_EQ(f.tail[1], c.tailY);
    EXPECT_FLOAT_EQ(f.leftTip[0], c.tipX);
    EXPECT_FLOAT_EQ(f.rightTip[0], c.tipX);
    for (int k = 1; k < kPlaneCount; ++k)
      EXPECT_FALSE(scenefixture::forcesOn(k).any()) << "plane " << k << " must not move";
  }
}

TEST_F(KeyboardTest, SpaceBrakesPlaneZeroOnly) {
  dBodySetLinearVel(scene.planes[0].tailBody, 2, -4, 1);
  dBodySetLinearVel(scene.planes[1].tailBody, 2, -4, 1);
  input.keys[platform::kVkSpace] = 1;
  applyHeldKeys(input.keys);
  const scenefixture::PlaneForces f = scenefixture::forcesOn(0);
  // Damping pushes against the velocity; the coefficient itself belongs to flight control.
  EXPECT_LT(f.tail[0], 0);
  EXPECT_GT(f.tail[1], 0);
  EXPECT_LT(f.tail[2], 0);
  EXPECT_FALSE(scenefixture::forcesOn(1).any());
}

TEST_F(KeyboardTest, HoverTuningKeys) {
  input.keys[platform::kVkA] = 1;
  applyHeldKeys(input.keys);
  EXPECT_EQ(tuning.desiredZ, static_cast<float>(5.0f + 0.01));
  input = {};

  // The 0.01 step is taken in double precision: from these heights a single-precision step
  // would round differently.
  for (const auto& c : {std::pair<unsigned, float>{'A', 0.0001137f}, {'Z', 0.0001274f}}) {
    const double step = c.first == 'A' ? 0.01 : -0.01;
    const float wanted = static_cast<float>(c.second + step);
    ASSERT_NE(wanted, c.second + static_cast<float>(step)) << "the case must tell the two apart";
    tuning.desiredZ = c.second;
    input.keys[c.first] = 1;
    applyHeldKeys(input.keys);
    EXPECT_EQ(tuning.desiredZ, wanted) << static_cast<char>(c.first);
    input = {};
  }

  // Z lowers only while the height is above zero, so it can end one step below zero.
  tuning.desiredZ = 0.005f;
  input.keys[platform::kVkZ] = 1;
  applyHeldKeys(input.keys);
  EXPECT_EQ(tuning.desiredZ, static_cast<float>(0.005f - 0.01));
  EXPECT_NEAR(tuning.desiredZ, -0.005f, 1e-6f);
  for (int frame = 0; frame < 5; ++frame) applyHeldKeys(input.keys);
  EXPECT_EQ(tuning.desiredZ, static_cast<float>(0.005f - 0.01));
  input = {};

  input.keys[platform::kVkF] = 1;
  applyHeldKeys(input.keys);
  applyHeldKeys(input.keys);
  EXPECT_EQ(tuning.zforce, 13.982993f + 0.001f + 0.001f);
  input = {};
  input.keys[platform::kVkV] = 1;
  for (int frame = 0; frame < 3; ++frame) applyHeldKeys(input.keys);
  EXPECT_EQ(tuning.zforce, 13.982993f + 0.001f + 0.001f - 0.001f - 0.001f - 0.001f);
}

}  // namespace
