// The simulation step: contact generation in the near callback (hinged parts excluded, at most
// 8 contacts a pair), the fuselage-meets-block flag, and the fixed step.
#include "physics/simulation_step.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace {

using physicstest::contactJointsBetween;
using physicstest::contactJointsOf;
using physicstest::SceneTest;

// Puts plane k's fuselage alone at a pose, turned about z by yaw radians; the other parts stay
// where they are (nothing steps while the test looks at the contacts).
void placeFuselage(int k, dReal x, dReal y, dReal z, dReal yaw) {
  dMatrix3 r;
  dRFromAxisAndAngle(r, 0, 0, 1, yaw);
  dBodySetPosition(scene.planes[k].fuselageBody, x, y, z);
  dBodySetRotation(scene.planes[k].fuselageBody, r);
}

TEST_F(SceneTest, StepIsFixedWhateverTheFrameRate) {
  EXPECT_EQ(stepSize, 0.05f);
  // The tall box starts in free fall: after one step its speed is exactly g * 0.05.
  for (float fps : {5.0f, 500.0f}) {
    SCOPED_TRACE(fps);
    dBodySetPosition(scene.tallBoxBody, 10, 10, 105);
    dBodySetLinearVel(scene.tallBoxBody, 0, 0, 0);
    updateFlight(fps);
    simulationStep();
    EXPECT_FLOAT_EQ(dBodyGetLinearVel(scene.tallBoxBody)[2], -10.005f * 0.05f);
    EXPECT_EQ(dBodyGetNumJoints(scene.tallBoxBody), 0);  // the contacts were dropped again
  }
}

TEST_F(SceneTest, HingedPartsGetNoContactsButAProjectileHitsItsOwnPlane) {
  // At the start pose the tail sphere overlaps the fuselage and the tips overlap the wing.
  dContactGeom probe[8];
  ASSERT_GT(dCollide(scene.planes[0].tailGeom, scene.planes[0].fuselageGeom, 8, probe, sizeof probe[0]), 0);
  ASSERT_GT(dCollide(scene.planes[0].leftTipGeom, scene.planes[0].wingGeom, 8, probe, sizeof probe[0]), 0);

  fireProjectile(0);
  const dReal* f = dBodyGetPosition(scene.planes[0].fuselageBody);
  dBodySetPosition(scene.planes[0].projectileBody, f[0] + 2, f[1], f[2] + 0.9f);

  dSpaceCollide(scene.space, nullptr, nearCallback);
  for (int k = 0; k < kPlaneCount; ++k) {
    dBodyID parts[5];
    physicstest::planeBodies(k, parts);
    for (dBodyID a : parts)
      for (dBodyID b : parts) EXPECT_EQ(contactJointsBetween(a, b), 0) << "plane " << k;
  }
  EXPECT_GT(contactJointsBetween(scene.planes[0].projectileBody, scene.planes[0].fuselageBody), 0);
}

TEST_F(SceneTest, APairGetsAtMostEightContacts) {
  // A flat mesh of 200 triangles under a crate yields far more than 8 contact points.
  static float vertices[11 * 11 * 3];
  static dTriIndex indices[10 * 10 * 6];
  int n = 0;
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) {
      vertices[n++] = static_cast<float>(i - 5);
      vertices[n++] = static_cast<float>(j - 5);
      vertices[n++] = 0;
    }
  n = 0;
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) {
      const int a = i * 11 + j;
      const dTriIndex tri[6] = {static_cast<dTriIndex>(a), static_cast<dTriIndex>(a + 11),
                                static_cast<dTriIndex>(a + 1), static_cast<dTriIndex>(a + 1),
                                static_cast<dTriIndex>(a + 11), static_cast<dTriIndex>(a + 12)};
      for (dTriIndex t : tri) indices[n++] = t;
    }
  dTriMeshDataID data = dGeomTriMeshDataCreate();
  dGeomTriMeshDataBuildSingle(data, vertices, 3 * sizeof(float), 121, indices, 600,
                              3 * sizeof(dTriIndex));
  dGeomID mesh = dCreateTriMesh(nullptr, data, nullptr, nullptr, nullptr);
  dBodySetPosition(scene.crates[0].body, 0.3f, 0.2f, 4.9f);  // its 2 x 5 face sinks 0.1 into the mesh
  dContactGeom plenty[64];
  ASSERT_GT(dCollide(mesh, scene.crates[0].geom, 64, plenty, sizeof plenty[0]), 8);

  nearCallback(nullptr, mesh, scene.crates[0].geom);
  EXPECT_EQ(contactJointsBetween(scene.crates[0].body, nullptr), 8);

  dJointGroupEmpty(scene.contactGroup);
  dGeomDestroy(mesh);
  dGeomTriMeshDataDestroy(data);
}

TEST_F(SceneTest, BoundingBoxOverlapWithABlockSetsSensedWithoutAnyContact) {
  // A fuselage turned 45 degrees beside the far corner of a block whose neighbours there are
  // free: its bounding box reaches over the corner, the box itself stays clear of it.
  int b = 0;
  for (; b < kBlockCount; ++b) {
    const dReal* at = dGeomGetPosition(scene.blockGeoms[b]);
    const int x = static_cast<int>(at[0]) / 50, y = static_cast<int>(at[1]) / 50;
    if (!scene.grid[x + 1][y].blocked && !scene.grid[x][y + 1].blocked && !scene.grid[x + 1][y + 1].blocked) break;
  }
  ASSERT_LT(b, kBlockCount);
  const dReal* c = dGeomGetPosition(scene.blockGeoms[b]);
  const dReal cornerX = c[0] + 25, cornerY = c[1] + 25;
  placeFuselage(3, cornerX + 3.5f, cornerY + 3.5f, 10, -static_cast<dReal>(M_PI) / 4);
  dContactGeom probe[8];
  ASSERT_EQ(dCollide(scene.planes[3].fuselageGeom, scene.blockGeoms[b], 8, probe, sizeof probe[0]), 0);

  dSpaceCollide(scene.space, nullptr, nearCallback);
  EXPECT_EQ(scene.planes[3].sensed, 1);
  EXPECT_EQ(contactJointsBetween(scene.planes[3].fuselageBody, nullptr), 0);
  for (int k = 0; k < kPlaneCount; ++k) {
    if (k == 3) continue;
    EXPECT_EQ(scene.planes[k].sensed, 0) << k;
  }

  // Once set it stays set, though the fuselage is far from any block again.
  dJointGroupEmpty(scene.contactGroup);
  placeFuselage(3, 50.5f, 50, 10.75f, 0);
  for (int frame = 0; frame < 3; ++frame) simulationStep();
  EXPECT_EQ(scene.planes[3].sensed, 1);
}

TEST_F(SceneTest, OnlyTheFuselageCountsAsMeetingABlock) {
  // The left wing tip pressed into block 5's face: a real contact, but no mark.
  const dReal* c = dGeomGetPosition(scene.blockGeoms[5]);
  dBodySetPosition(scene.planes[2].leftTipBody, c[0] - 25.9f, c[1], 10);
  dSpaceCollide(scene.space, nullptr, nearCallback);
  EXPECT_GT(contactJointsBetween(scene.planes[2].leftTipBody, nullptr), 0);
  EXPECT_EQ(scene.planes[2].sensed, 0);

  struct Pair {
    dGeomID o1, o2;
    bool marks;
  };
  const Pair pairs[] = {
      {scene.planes[2].fuselageGeom, scene.blockGeoms[49], true},
      {scene.blockGeoms[49], scene.planes[2].fuselageGeom, true},
      {scene.planes[2].tailGeom, scene.blockGeoms[49], false},
      {scene.planes[2].wingGeom, scene.blockGeoms[0], false},
      {scene.planes[2].fuselageGeom, scene.crates[0].geom, false},
      {scene.planes[2].fuselageGeom, scene.groundPlane, false},
      {scene.planes[2].fuselageGeom, scene.billboardGeom, false},
      {scene.planes[9].fuselageGeom, scene.planes[2].fuselageGeom, false},
  };
  for (const Pair& pair : pairs) {
    scene.planes[2].sensed = 0;
    EXPECT_EQ(checkBlockContact(pair.o1, pair.o2), pair.marks);
    EXPECT_EQ(scene.planes[2].sensed, pair.marks ? 1 : 0);
  }
  for (int k = 0; k < kPlaneCount; ++k) {
    if (k == 2) continue;
    EXPECT_EQ(scene.planes[k].sensed, 0) << k;
  }
}

TEST_F(SceneTest, ContactJointsLiveForOneStepOnly) {
  // Within 60 frames the crates have fallen onto whatever lies below them.
  for (int frame = 0; frame < 60; ++frame) {
    updateFlight(physicstest::kFrameRate);
    simulationStep();
  }
  dSpaceCollide(scene.space, nullptr, nearCallback);
  int resting = 0;
  for (const BodyGeom& crate : scene.crates) resting += contactJointsOf(crate.body) > 0;
  EXPECT_GT(resting, 0);
  dJointGroupEmpty(scene.contactGroup);

  simulationStep();
  for (const BodyGeom& crate : scene.crates) EXPECT_EQ(contactJointsOf(crate.body), 0);
  for (int k = 0; k < kPlaneCount; ++k) EXPECT_EQ(dBodyGetNumJoints(scene.planes[k].fuselageBody), 3);
}

// Every body geom that still takes part in collisions, with its body's position.
std::vector<dGeomID> collidingBodyGeoms() {
  std::vector<dGeomID> found;
  for (int i = 0; i < dSpaceGetNumGeoms(scene.space); ++i) {
    const dGeomID geom = dSpaceGetGeom(scene.space, i);
    if (dGeomGetBody(geom) && dGeomIsEnabled(geom)) found.push_back(geom);
  }
  return found;
}

TEST_F(SceneTest, ABodyBeyondTheFarBoundStopsThereWithTheBodiesHingedToIt) {
  dBodySetPosition(scene.crates[0].body, 0, 0, kFarBound * 1.01f);
  dBodySetPosition(scene.planes[3].wingBody, -kFarBound * 2, 20, 10);  // one part of a plane
  dBodySetPosition(scene.crates[1].body, kFarBound * 0.99f, 0, 15);   // inside, if only just
  const dReal* crate = dBodyGetPosition(scene.crates[0].body);
  const dReal before[3] = {crate[0], crate[1], crate[2]};
  for (int step = 0; step < 3; ++step) {
    updateFlight(physicstest::kFrameRate);
    simulationStep();
  }
  EXPECT_FALSE(dBodyIsEnabled(scene.crates[0].body));
  EXPECT_FALSE(dGeomIsEnabled(scene.crates[0].geom));
  EXPECT_EQ(dBodyGetPosition(scene.crates[0].body)[2], before[2]) << "it stays where it left";
  dBodyID parts[5];
  physicstest::planeBodies(3, parts);
  for (dBodyID part : parts) {
    EXPECT_FALSE(dBodyIsEnabled(part));
    EXPECT_FALSE(dGeomIsEnabled(dBodyGetFirstGeom(part)));
  }
  EXPECT_TRUE(dGeomIsEnabled(scene.crates[1].geom));
  EXPECT_TRUE(dBodyIsEnabled(scene.planes[4].fuselageBody));
  EXPECT_TRUE(dGeomIsEnabled(scene.planes[4].fuselageGeom));
}

// Whatever gravity is stored, the program survives: bodies flung outwards stop at the far
// bound before their coordinates outgrow the collision scene.space (which aborts the program).
// Gravity as it is meant, downwards, stops nothing.
TEST_F(SceneTest, NoGravityFlingsBodiesOutOfTheCollisionSpace) {
  const struct {
    float gravity;
    int steps;
    int flungOut;  // 1 some bodies are, 0 none is, -1 either
  } cases[] = {
      {-10.005f, 2000, 0},
      {100.0f, 5000, 1},
      {21474.83647f, 400, 1},  // the largest a stored value gives
      {-21474.83648f, 400, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gravity);
    TearDown();
    SetUp();
    dWorldSetGravity(scene.world, 0, 0, c.gravity);
    const std::size_t colliding = collidingBodyGeoms().size();
    for (int step = 0; step < c.steps; ++step) {
      updateFlight(physicstest::kFrameRate);
      simulationStep();
    }
    for (dGeomID geom : collidingBodyGeoms()) {
      const dReal* p = dBodyGetPosition(dGeomGetBody(geom));
      for (int axis = 0; axis < 3; ++axis) ASSERT_LE(std::fabs(p[axis]), kFarBound);
    }
    if (c.flungOut == 1) {
      EXPECT_LT(collidingBodyGeoms().size(), colliding);
    } else if (c.flungOut == 0) {
      EXPECT_EQ(collidingBodyGeoms().size(), colliding);
    }
  }
}

}  // namespace
