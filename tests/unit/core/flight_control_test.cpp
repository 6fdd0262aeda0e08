// Flight control: the frame-rate scale and damping, the hover rule, brake, thrust and steering
// in the body frame, and firing.
#include "physics/flight_control.h"

#include <cmath>
#include <initializer_list>
#include <set>

#include <gtest/gtest.h>

#include "physics/simulation_step.h"
#include "physics_fixture.h"

namespace {

using physicstest::clearPlaneForces;
using physicstest::SceneTest;

void expectForce(dBodyID body, float fx, float fy, float fz) {
  const dReal* f = dBodyGetForce(body);
  EXPECT_FLOAT_EQ(f[0], fx);
  EXPECT_FLOAT_EQ(f[1], fy);
  EXPECT_FLOAT_EQ(f[2], fz);
}

void expectNoForce(dBodyID body) { expectForce(body, 0, 0, 0); }

void expectNoForceOnPlane(int k) {
  dBodyID bodies[5];
  physicstest::planeBodies(k, bodies);
  for (dBodyID b : bodies) expectNoForce(b);
}

struct RateCase {
  float fps;
  std::int32_t speedFactor;
  float damping;
};

TEST_F(SceneTest, SpeedFactorAndDampingFollowTheFrameRate) {
  const RateCase cases[] = {
      {0, 1, 0.3f},       {9.99f, 1, 0.3f},      {10, 100, 5},
      {50, 20, 1},        {60, 16, 50.0f / 60},  {100, 10, 0.5f},
      {1000, 1, 0.05f},   {1000.5f, 0, 50.0f / 1000.5f}, {5000, 0, 0.01f},
  };
  for (const RateCase& rate : cases) {
    SCOPED_TRACE(rate.fps);
    clearPlaneForces();
    updateFlight(rate.fps);  // every plane at rest above desiredZ: no lift, no damping
    EXPECT_EQ(flight.speedFactor, rate.speedFactor);
    for (int k = 0; k < kPlaneCount; ++k) expectNoForceOnPlane(k);

    thrustForward(4);  // above 1000 frames per second thrust adds nothing
    expectForce(scene.planes[4].tailBody, static_cast<float>(rate.speedFactor), 0, 0);

    clearPlaneForces();
    dBodySetLinearVel(scene.planes[4].leftTipBody, 2, -4, 8);
    dampPlanes();
    expectForce(scene.planes[4].leftTipBody, -rate.damping * 2, rate.damping * 4, -rate.damping * 8);
    dBodySetLinearVel(scene.planes[4].leftTipBody, 0, 0, 0);
  }
}

struct HoverCase {
  float heightAboveDesired;
  float verticalSpeed;
  int lifts;  // how many times the lift is applied this frame
};

TEST_F(SceneTest, HoverLiftTestsHeightAndSinkingIndependently) {
  tuning.zforce = 20;  // the current tuning values, not the built-in ones
  tuning.desiredZ = 7.5f;
  const float c = 50.0f / 60;
  const float tipLift = static_cast<float>(20.0 + 3.99);
  const HoverCase cases[] = {
      {-1, -0.5f, 2}, {-1, 0.5f, 1}, {1, -0.5f, 1}, {1, 0.5f, 0},
      {-1, 0, 1},     {0, 0, 0},     {0, -0.5f, 1},
  };
  for (const HoverCase& hover : cases) {
    SCOPED_TRACE(::testing::Message() << hover.heightAboveDesired << " " << hover.verticalSpeed);
    const Plane& p = scene.planes[6];
    const dReal* at = dBodyGetPosition(p.tailBody);
    dBodySetPosition(p.tailBody, at[0], at[1], tuning.desiredZ + hover.heightAboveDesired);
    dBodySetLinearVel(p.tailBody, 0, 0, hover.verticalSpeed);
    clearPlaneForces();
    updateFlight(physicstest::kFrameRate);

    float tailLift = 0, tipsLift = 0;
    for (int i = 0; i < hover.lifts; ++i) {
      tailLift += tuning.zforce;
      tipsLift += tipLift;
    }
    expectForce(p.tailBody, 0, 0, tailLift - c * hover.verticalSpeed);
    expectForce(p.leftTipBody, 0, 0, tipsLift);
    expectForce(p.rightTipBody, 0, 0, tipsLift);
    expectNoForce(p.fuselageBody);
    expectNoForce(p.wingBody);
    expectNoForceOnPlane(5);  // the others rest at their start height, above desiredZ
  }
}

TEST_F(SceneTest, BrakeDampsPlaneZeroOnceMore) {
  flight.fpsNow = 50;  // damping coefficient 1
  for (int k : {0, 1}) {
    const Plane& p = scene.planes[k];
    dBodySetLinearVel(p.tailBody, 1, 2, 3);
    dBodySetLinearVel(p.leftTipBody, -4, 0, 0);
    dBodySetLinearVel(p.rightTipBody, 0, 0, -6);
    dBodySetLinearVel(p.fuselageBody, 7, 7, 7);
  }
  clearPlaneForces();
  dampPlanes();
  brakePlane(0);
  expectForce(scene.planes[0].tailBody, -2, -4, -6);
  expectForce(scene.planes[0].leftTipBody, 8, 0, 0);
  expectForce(scene.planes[0].rightTipBody, 0, 0, 12);
  expectForce(scene.planes[1].tailBody, -1, -2, -3);
  expectForce(scene.planes[1].leftTipBody, 4, 0, 0);
  expectForce(scene.planes[1].rightTipBody, 0, 0, 6);
  expectNoForce(scene.planes[0].fuselageBody);  // only the spheres are damped
  expectNoForce(scene.planes[1].fuselageBody);
}

struct ControlCase {
  const char* name;
  void (*operation)(int);
  float tail[3];  // expected world force on the tail sphere of a plane turned 90 degrees left
  float tips[3];  // and on each wing tip
};

TEST_F(SceneTest, ThrustAndSteeringPushAlongTheSpheresOwnAxes) {
  updateFlight(50);  // speedFactor 20
  ASSERT_EQ(flight.speedFactor, 20);
  // Turned 90 degrees left: the body's x (nose) is world +y, the body's y (left) is world -x.
  const ControlCase cases[] = {
      {"thrustForward", thrustForward, {0, 20, 0}, {0, 20, 0}},
      {"thrustReverse", thrustReverse, {0, -20, 0}, {0, -20, 0}},
      {"steerRight", steerRight, {-6, 0, 0}, {0, 0, 0}},
      {"steerLeft", steerLeft, {6, 0, 0}, {0, 0, 0}},
  };
  dMatrix3 r;
  dRFromAxisAndAngle(r, 0, 0, 1, static_cast<dReal>(M_PI / 2));
  const Plane& p = scene.planes[7];
  for (dBodyID b : {p.tailBody, p.leftTipBody, p.rightTipBody}) dBodySetRotation(b, r);
  for (const ControlCase& control : cases) {
    SCOPED_TRACE(control.name);
    clearPlaneForces();
    control.operation(7);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(dBodyGetForce(p.tailBody)[i], control.tail[i], 1e-5);
      EXPECT_NEAR(dBodyGetForce(p.leftTipBody)[i], control.tips[i], 1e-5);
      EXPECT_NEAR(dBodyGetForce(p.rightTipBody)[i], control.tips[i], 1e-5);
    }
    expectNoForce(p.fuselageBody);
    expectNoForce(p.wingBody);
    expectNoForceOnPlane(6);
  }
}

// Every geom in the space is a construction geom or a live projectile.
bool spaceHoldsOnlyKnownGeoms() {
  std::set<dGeomID> known = {scene.groundPlane, scene.tallBoxGeom, scene.billboardGeom};
  for (dGeomID g : scene.blockGeoms) known.insert(g);
  for (const BodyGeom& c : scene.crates) known.insert(c.geom);
  for (auto& shed : scene.sheds)
    for (const BodyGeom& box : shed) known.insert(box.geom);
  for (const Plane& p : scene.planes) {
    known.insert({p.tailGeom, p.leftTipGeom, p.rightTipGeom, p.fuselageGeom, p.wingGeom});
    if (p.projectileCount > 0) known.insert(p.projectileGeom);
  }
  const int n = dSpaceGetNumGeoms(scene.space);
  std::set<dGeomID> seen;
  for (int i = 0; i < n; ++i) seen.insert(dSpaceGetGeom(scene.space, i));
  return seen == known && static_cast<int>(seen.size()) == n;
}

TEST_F(SceneTest, FiringReplacesThePlanesProjectile) {
  const int bodies = physicstest::worldBodyCount();
  const int geoms = dSpaceGetNumGeoms(scene.space);

  fireProjectile(0);
  Plane& p = scene.planes[0];
  EXPECT_EQ(p.projectileCount, 1);
  EXPECT_EQ(physicstest::worldBodyCount(), bodies + 1);
  EXPECT_EQ(dSpaceGetNumGeoms(scene.space), geoms + 1);
  EXPECT_TRUE(spaceHoldsOnlyKnownGeoms());
  // Launch point: 6.5 ahead of the fuselage's centre and 1 above it.
  const dReal* at = dBodyGetPosition(p.projectileBody);
  EXPECT_FLOAT_EQ(at[0], 27);
  EXPECT_FLOAT_EQ(at[1], 20);
  EXPECT_FLOAT_EQ(at[2], 11.75f);
  dMass m;
  dBodyGetMass(p.projectileBody, &m);
  EXPECT_NEAR(m.mass, 0.1 * 4.0 / 3.0 * M_PI, 1e-6);
  EXPECT_EQ(dGeomGetClass(p.projectileGeom), dSphereClass);
  EXPECT_FLOAT_EQ(dGeomSphereGetRadius(p.projectileGeom), 1);
  EXPECT_EQ(dGeomGetBody(p.projectileGeom), p.projectileBody);
  EXPECT_EQ(dBodyGetAutoDisableFlag(p.projectileBody), 0);
  expectForce(p.projectileBody, 900, 0, 0);
  EXPECT_FLOAT_EQ(dBodyGetLinearVel(p.projectileBody)[0], 0);

  // The push lasts one step: 900 / mass * 0.05 along the nose.
  simulationStep();
  EXPECT_NEAR(dBodyGetLinearVel(p.projectileBody)[0], 900 / m.mass * 0.05, 1e-2);
  expectNoForce(p.projectileBody);

  fireProjectile(0);
  EXPECT_EQ(p.projectileCount, 1);
  EXPECT_EQ(physicstest::worldBodyCount(), bodies + 1);
  EXPECT_EQ(dSpaceGetNumGeoms(scene.space), geoms + 1);
  EXPECT_TRUE(spaceHoldsOnlyKnownGeoms());
  EXPECT_FLOAT_EQ(dBodyGetPosition(p.projectileBody)[0], 27);

  fireProjectile(10);  // another plane's projectile is its own
  EXPECT_EQ(p.projectileCount, 1);
  EXPECT_EQ(scene.planes[10].projectileCount, 1);
  EXPECT_EQ(physicstest::worldBodyCount(), bodies + 2);
  EXPECT_TRUE(spaceHoldsOnlyKnownGeoms());
}

TEST_F(SceneTest, ProjectileLeavesAlongATiltedFuselage) {
  dMatrix3 r;
  dRFromAxisAndAngle(r, 1, 2, 3, 0.7f);  // nose up, rolled and turned at once
  Plane& p = scene.planes[3];
  dBodySetPosition(p.fuselageBody, 100, 200, 50);
  dBodySetRotation(p.fuselageBody, r);
  fireProjectile(3);

  const double launch[3] = {6.5, 0, 1};
  const dReal* at = dBodyGetPosition(p.projectileBody);
  const dReal* force = dBodyGetForce(p.projectileBody);
  const double origin[3] = {100, 200, 50};
  for (int i = 0; i < 3; ++i) {
    double rotated = 0;
    for (int j = 0; j < 3; ++j) rotated += r[i * 4 + j] * launch[j];
    EXPECT_NEAR(at[i], origin[i] + rotated, 1e-4) << i;
    EXPECT_NEAR(force[i], 900 * r[i * 4 + 0], 1e-2) << i;  // along the fuselage's x axis
  }
  EXPECT_GT(std::fabs(force[2]), 100);  // the tilt really lifts the shot
}

}  // namespace
