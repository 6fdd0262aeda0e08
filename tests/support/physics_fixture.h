// Test support for the physics module: a fixture that builds the whole city from a pinned
// random seed and tears it down again, and small probes of the engine's state.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "physics/flight_control.h"
#include "physics/random.h"
#include "physics/scene.h"
#include "settings/settings.h"

namespace physicstest {

constexpr std::uint32_t kSeed = 20240611;
constexpr float kFrameRate = 60;  // the measured rate the tests fly at unless they say otherwise

// Builds the scene from a fixed seed with the built-in tuning values; restores every global it
// touches afterwards.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedRate_ = flight.fpsNow;
    savedGravity_ = settings.sGravity;
    savedZforce_ = tuning.zforce;
    savedDesiredZ_ = tuning.desiredZ;
    flight.fpsNow = kFrameRate;
    pinRandomSeed(seed());
    buildScene(settings.sGravity);
  }
  void TearDown() override {
    destroyWorld();
    unpinRandomSeed();
    flight.fpsNow = savedRate_;
    settings.sGravity = savedGravity_;
    tuning.zforce = savedZforce_;
    tuning.desiredZ = savedDesiredZ_;
  }
  virtual std::uint32_t seed() const { return kSeed; }

 private:
  float savedRate_ = 0, savedGravity_ = 0, savedZforce_ = 0, savedDesiredZ_ = 0;
};

// The number of bodies the world holds, read from the engine's own dump of the world.
inline int worldBodyCount() {
  std::FILE* file = std::tmpfile();
  if (!file) return -1;
  dWorldExportDIF(scene.world, file, "");
  std::rewind(file);
  int count = 0;
  char line[512];
  while (std::fgets(line, sizeof line, file))
    if (std::strstr(line, "= dynamics.body {")) ++count;
  std::fclose(file);
  return count;
}

// Contact joints that link body a with body b (b may be null for the static environment).
inline int contactJointsBetween(dBodyID a, dBodyID b) {
  int count = 0;
  for (int i = 0; i < dBodyGetNumJoints(a); ++i) {
    dJointID joint = dBodyGetJoint(a, i);
    if (dJointGetType(joint) != dJointTypeContact) continue;
    dBodyID other =
        dJointGetBody(joint, 0) == a ? dJointGetBody(joint, 1) : dJointGetBody(joint, 0);
    if (other == b) ++count;
  }
  return count;
}

inline int contactJointsOf(dBodyID a) {
  int count = 0;
  for (int i = 0; i < dBodyGetNumJoints(a); ++i)
    if (dJointGetType(dBodyGetJoint(a, i)) == dJointTypeContact) ++count;
  return count;
}

// The five bodies of plane k, in construction order.
inline void planeBodies(int k, dBodyID (&bodies)[5]) {
  const Plane& p = scene.planes[k];
  bodies[0] = p.tailBody;
  bodies[1] = p.rightTipBody;
  bodies[2] = p.leftTipBody;
  bodies[3] = p.fuselageBody;
  bodies[4] = p.wingBody;
}

// Zeroes the force accumulators of every plane body so a test reads only its own forces.
inline void clearPlaneForces() {
  for (int k = 0; k < kPlaneCount; ++k) {
    dBodyID bodies[5];
    planeBodies(k, bodies);
    for (dBodyID b : bodies) dBodySetForce(b, 0, 0, 0);
  }
}

}  // namespace physicstest
