// Forces that fly the planes: hover lift and damping every frame, and the thrust, steering,
// brake and firing operations that the keyboard and the autopilot call.
#include "physics/flight_control.h"

#include <cassert>

#include "physics/scene.h"

Tuning tuning;
Flight flight;

namespace {

// Velocity damping coefficient: a fixed 0.3 below 10 frames per second (and before the first
// measurement), else 50 / fpsNow.
float dampingCoefficient() { return flight.fpsNow < 10 ? 0.3f : 50.0f / flight.fpsNow; }

// A force against the linear velocity on each of plane k's three spheres.
void dampSpheres(int k, float c) {
  assert(isPlaneIndex(k));
  const Plane& p = scene.planes[k];
  const dBodyID spheres[3] = {p.tailBody, p.leftTipBody, p.rightTipBody};
  for (dBodyID body : spheres) {
    const dReal* v = dBodyGetLinearVel(body);
    dBodyAddForce(body, -c * v[0], -c * v[1], -c * v[2]);
  }
}

// Upward lift on the tail sphere and a little more on each wing tip.
void addLift(const Plane& p) {
  const dReal tipLift = static_cast<dReal>(static_cast<double>(tuning.zforce) + 3.99);
  dBodyAddForce(p.tailBody, 0, 0, tuning.zforce);
  dBodyAddForce(p.leftTipBody, 0, 0, tipLift);
  dBodyAddForce(p.rightTipBody, 0, 0, tipLift);
}

// Forward (sign +1) or backward (-1) force of speedFactor along each sphere's own x axis; the
// hinges carry it to fuselage and wing.
void thrust(int k, int sign) {
  assert(isPlaneIndex(k));
  const Plane& p = scene.planes[k];
  const dReal force = static_cast<dReal>(sign * flight.speedFactor);
  const dBodyID spheres[3] = {p.tailBody, p.leftTipBody, p.rightTipBody};
  for (dBodyID body : spheres) dBodyAddRelForce(body, force, 0, 0);
}

// A sideways force on the tail sphere along its own y axis; +1 turns the nose right.
void steer(int k, int sign) {
  assert(isPlaneIndex(k));
  const dReal force = static_cast<dReal>(sign * flight.speedFactor * 0.3);
  dBodyAddRelForce(scene.planes[k].tailBody, 0, force, 0);
}

}  // namespace

// Once per frame, after the held-key controls and frame pacing and before the autopilots and
// simulationStep. The two hover tests are independent: a tail sphere below desiredZ and sinking
// gets the lift twice, one above and rising gets none. The held-key brake of the next frame
// runs before the next call, so it damps with this frame's rate, the rate pacing had then.
void updateFlight(float fpsNow) {
  flight.fpsNow = fpsNow;
  flight.speedFactor = fpsNow < 10 ? 1 : static_cast<std::int32_t>(1000 / fpsNow);

  for (const Plane& p : scene.planes) {
    const dReal* pos = dBodyGetPosition(p.tailBody);
    const dReal* vel = dBodyGetLinearVel(p.tailBody);
    if (pos[2] < tuning.desiredZ) addLift(p);
    if (vel[2] < 0) addLift(p);
  }

  dampPlanes();
}

void dampPlanes() {
  const float c = dampingCoefficient();
  for (int k = 0; k < kPlaneCount; ++k) dampSpheres(k, c);
}

// Adds to the damping of the same frame, so a held brake damps plane k twice.
void brakePlane(int k) { dampSpheres(k, dampingCoefficient()); }

void steerRight(int k) { steer(k, 1); }
void steerLeft(int k) { steer(k, -1); }
void thrustForward(int k) { thrust(k, 1); }
void thrustReverse(int k) { thrust(k, -1); }

// Replaces plane k's projectile by a new sphere (radius 1, density 0.1, so mass ~0.419) just
// ahead of and above the fuselage's nose, pushed for one step with 900 along the fuselage's
// forward axis. The old projectile leaves world and space first.
void fireProjectile(int k) {
  assert(isPlaneIndex(k));
  Plane& p = scene.planes[k];
  dVector3 posPlane;
  dBodyGetRelPointPos(p.fuselageBody, 6.5f, 0, 1, posPlane);

  if (p.projectileCount > 0) {
    dBodyDestroy(p.projectileBody);
    dGeomDestroy(p.projectileGeom);
    p.projectileCount -= 1;
  }

  p.projectileBody = dBodyCreate(scene.world);
  dBodySetPosition(p.projectileBody, posPlane[0], posPlane[1], posPlane[2]);
  dMass m;
  dMassSetZero(&m);
  dMassSetSphere(&m, 0.1f, 1);
  dBodySetMass(p.projectileBody, &m);
  p.projectileGeom = dCreateSphere(nullptr, 1);
  dGeomSetBody(p.projectileGeom, p.projectileBody);
  dSpaceAdd(scene.space, p.projectileGeom);
  p.projectileCount += 1;

  dVector3 vPos1, vPos2;
  dBodyGetRelPointPos(p.fuselageBody, -1, 0, 0, vPos1);
  dBodyGetRelPointPos(p.fuselageBody, -10, 0, 0, vPos2);
  dBodyAddRelForce(p.projectileBody, 100 * (vPos1[0] - vPos2[0]), 100 * (vPos1[1] - vPos2[1]),
                   100 * (vPos1[2] - vPos2[2]));
}
