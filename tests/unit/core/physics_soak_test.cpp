// A short soak of the whole world with no input: frames of flight update and step at 60 frames
// per second stay finite, the planes settle at the hover height, and memory stays flat. The
// 20 000-frame version is bench/physics_soak.cpp.
#include <malloc.h>

#include <cmath>

#include <gtest/gtest.h>

#include "physics/simulation_step.h"
#include "physics_fixture.h"

namespace {

using physicstest::SceneTest;

bool finite3(const dReal* v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool bodyIsFinite(dBodyID b) {
  return finite3(dBodyGetPosition(b)) && finite3(dBodyGetLinearVel(b)) &&
         finite3(dBodyGetAngularVel(b));
}

bool worldIsFinite() {
  for (const BodyGeom& c : scene.crates)
    if (!bodyIsFinite(c.body)) return false;
  for (auto& shed : scene.sheds)
    for (const BodyGeom& box : shed)
      if (!bodyIsFinite(box.body)) return false;
  if (!bodyIsFinite(scene.tallBoxBody)) return false;
  for (int k = 0; k < kPlaneCount; ++k) {
    dBodyID bodies[5];
    physicstest::planeBodies(k, bodies);
    for (dBodyID b : bodies)
      if (!bodyIsFinite(b)) return false;
  }
  return true;
}

TEST_F(SceneTest, ShortSoakSettlesAtTheHoverHeight) {
  // A hover height near the start height (as the keys can set it) settles within a few
  // hundred frames; the built-in 5.0 takes thousands and is left to the long soak.
  tuning.desiredZ = 10;
  constexpr int kFrames = 1200, kSettled = 300, kMemoryMark = 400;
  std::size_t heapAtMark = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    updateFlight(physicstest::kFrameRate);
    simulationStep();
    ASSERT_TRUE(worldIsFinite()) << "frame " << frame;
    if (frame == kMemoryMark) heapAtMark = mallinfo2().uordblks;
    if (frame < kSettled) continue;
    for (int k = 0; k < kPlaneCount; ++k) {
      const float z = dBodyGetPosition(scene.planes[k].tailBody)[2];
      ASSERT_NEAR(z, tuning.desiredZ, 0.25f) << "plane " << k << " frame " << frame;
    }
  }
  // Contacts come and go every frame, but the engine reuses their memory.
  EXPECT_LE(mallinfo2().uordblks, heapAtMark + 16 * 1024);
}

}  // namespace
