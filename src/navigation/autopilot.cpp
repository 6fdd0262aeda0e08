// Flies a plane from cell to cell along planned routes: plan to a random cell, turn toward each
// route cell and thrust while the nose points at it, re-centre after touching a block; and
// helps a plane that has stopped getting anywhere.
#include "navigation/autopilot.h"

#include <cassert>
#include <cmath>
#include <cstdint>

#include <ode/ode.h>

#include "navigation/path_planner.h"
#include "navigation/plane_rescue.h"
#include "physics/flight_control.h"
#include "physics/random.h"
#include "physics/scene.h"

namespace {

constexpr double kDegreesPerRadian = 57.295827908797776;  // 180 / 3.14159, not 180 / pi
constexpr float kFollowReach = 50.0f;   // a route cell counts as reached within this distance
// The same for a plane that has been helped on its current route: it flies to each cell's
// centre instead of cutting toward a later cell across the corner of a block.
constexpr float kCarefulReach = 15.0f;
constexpr float kRecentreReach = 5.0f;  // re-centring ends this close to the cell centre
constexpr double kFollowWindow = 10.0;  // heading error below which a following plane thrusts
constexpr double kRecentreWindow = 5.0;
constexpr float kTurnForce = 0.3f;      // times speedFactor, on each sphere while re-centring
constexpr int kDestinationRange = 24;   // destinations lie in 0..23 on both axes

// The centre of a cell in world units: worked out in integers, then made single precision.
float cellCentre(std::int32_t index) {
  return static_cast<float>(index * kCellSize + kCellSize / 2);
}

// The cell index of a world coordinate: divided in floating point, truncated toward zero.
std::int32_t cellOf(float coordinate) {
  return static_cast<std::int32_t>(coordinate / kCellSize);
}

// The cell a plan starts from. A plane that has drifted past the city's edge plans from the
// nearest edge cell, so the search never leaves the grid and the route leads back into the city.
// The comparison is made before the conversion, so no position can overflow it (NaN gives 0).
std::int32_t startCellOf(float coordinate) {
  const float cell = coordinate / kCellSize;
  if (!(cell > 0.0f)) return 0;
  if (cell >= static_cast<float>(kGridSize - 1)) return kGridSize - 1;
  return static_cast<std::int32_t>(cell);
}

// What a steering step needs to know about the way from the fuselage to a target point.
struct Bearing {
  float distToLoc;  // planar distance to the target
  double anglediff;  // clockwise angle from the nose to the target's direction, in [0, 360]
};

Bearing bearingTo(dBodyID fuselage, float tx, float ty) {
  const dReal* p = dBodyGetPosition(fuselage);
  const float px = p[0], py = p[1];
  Bearing b;
  b.distToLoc = std::sqrt((tx - px) * (tx - px) + (ty - py) * (ty - py));
  // A point on the nose axis as far ahead as the target is: the direction the plane points.
  dVector3 vPos;
  dBodyGetRelPointPos(fuselage, b.distToLoc, 0, 0, vPos);
  const float vdAngle = static_cast<float>(headingDegrees(vPos[0] - px, vPos[1] - py));
  const float targetHeading = static_cast<float>(headingDegrees(tx - px, ty - py));
  b.anglediff = static_cast<double>(targetHeading) - static_cast<double>(vdAngle);
  if (b.anglediff < 0) b.anglediff += 360;
  return b;
}

// State 1: a route from the fuselage's cell to a random cell. Without one the plane stays in
// state 1 and tries another destination next frame.
void planRoute(int k, Plane& plane) {
  const dReal* p = dBodyGetPosition(plane.fuselageBody);
  planner.pathStart = {startCellOf(p[0]), startCellOf(p[1])};
  planner.pathEnd.x = drawRandom() % kDestinationRange;
  planner.pathEnd.y = drawRandom() % kDestinationRange;
  findPath(k);
  if (planner.pathFound) {
    assert(plane.PFpathLength >= 1);  // a found route has its start and at least one more cell
    plane.pathIndex = plane.PFpathLength - 1;  // the start cell itself is never a target
    plane.PlaneState = kFollowRoute;
  }
}

// State 2: turn on the spot toward the centre of the cell the fuselage is in, with side forces on
// the tail and the wing tips, then resume the route where it was.
void recentre(Plane& plane) {
  const dReal* p = dBodyGetPosition(plane.fuselageBody);
  const float tx = cellCentre(cellOf(p[0])), ty = cellCentre(cellOf(p[1]));
  const Bearing b = bearingTo(plane.fuselageBody, tx, ty);
  const float m = kTurnForce * static_cast<float>(flight.speedFactor);
  const float tail = b.anglediff > 180 ? -m : m;  // tail to the right and tips left: nose left
  dBodyAddRelForce(plane.tailBody, 0, tail, 0);
  dBodyAddRelForce(plane.leftTipBody, 0, -tail, 0);
  dBodyAddRelForce(plane.rightTipBody, 0, -tail, 0);
  plane.headingAligned = -kRecentreWindow < b.anglediff && b.anglediff < kRecentreWindow;
  if (b.distToLoc < kRecentreReach) plane.PlaneState = kFollowRoute;
}

// State 0: steer toward the route cell at pathIndex; a touched block sends the plane to
// re-centre first, unless this same step reaches the destination.
void followRoute(int k, Plane& plane) {
  if (plane.sensed) {
    plane.PlaneState = kRecentre;
    plane.sensed = false;
  }
  // pathIndex counts down from the route's last target and stops at 0, its destination.
  assert(plane.pathIndex >= 0 && plane.pathIndex <= plane.PFpathLength &&
         plane.PFpathLength < kRouteCapacity);
  const float tx = cellCentre(plane.pathX[plane.pathIndex]);
  const float ty = cellCentre(plane.pathY[plane.pathIndex]);
  const Bearing b = bearingTo(plane.fuselageBody, tx, ty);
  if (b.anglediff > 180) steerLeft(k);
  else steerRight(k);
  plane.headingAligned = -kFollowWindow < b.anglediff && b.anglediff < kFollowWindow;
  const float reach = plane.helpGiven == kNoHelp ? kFollowReach : kCarefulReach;
  if (b.distToLoc < reach) {
    if (plane.pathIndex > 0) {
      --plane.pathIndex;
    } else {
      plane.PlaneState = kPlanRoute;
      plane.helpGiven = kNoHelp;  // the next route is flown as any other
    }
    ++plane.legsFlown;
  }
}

// A plane that reaches no route cell for kStuckSteps is stuck: beside a block it keeps
// touching, upside down, or wedged against another plane. The first time on a route it plans
// anew from where it is and flies that route cell by cell; stuck again before its destination,
// it is put back upright in the nearest clear cell and plans from there.
void helpIfStuck(int k, Plane& plane) {
  if (++plane.stepsSinceLeg < kStuckSteps) return;
  plane.stepsSinceLeg = 0;
  if (plane.helpGiven == kNoHelp) {
    plane.helpGiven = kPlannedAnew;
  } else {
    putPlaneBack(k);
    plane.helpGiven = kPutBack;
  }
  plane.PlaneState = kPlanRoute;
  plane.sensed = false;
}

}  // namespace

bool helpStuckPlanes = true;

double headingDegrees(float dx, float dy) {
  return std::atan2(static_cast<double>(dx), static_cast<double>(dy)) * kDegreesPerRadian + 180;
}

// Each block tests the state the block before it left, so a plane that finds a route or
// finishes re-centring follows its route in the same call. Thrust comes last, in every call.
void runAutopilot(int k) {
  assert(isPlaneIndex(k));
  Plane& plane = scene.planes[k];
  const std::uint32_t legsBefore = plane.legsFlown;
  if (plane.PlaneState == kPlanRoute) planRoute(k, plane);
  if (plane.PlaneState == kRecentre) recentre(plane);
  if (plane.PlaneState == kFollowRoute) followRoute(k, plane);
  if (plane.headingAligned) thrustForward(k);
  if (plane.legsFlown != legsBefore) plane.stepsSinceLeg = 0;
  else if (helpStuckPlanes) helpIfStuck(k, plane);
}

void switchAutopilot(int k, bool on) {
  assert(isPlaneIndex(k));
  Plane& plane = scene.planes[k];
  if (plane.autopilotOn == on) return;
  plane.autopilotOn = on;
  // Switched off, it plans a new route when it is next switched on; the time it spends off
  // is no time without progress.
  if (!on) plane.PlaneState = kPlanRoute;
  plane.stepsSinceLeg = 0;
}

void runAutopilots() {
  for (int k = 0; k < kPlaneCount; ++k)
    if (scene.planes[k].autopilotOn) runAutopilot(k);
}
