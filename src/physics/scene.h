// The simulated city's shared data: the registry of engine handles, the eleven plane records
// and the 25 x 25 grid. One instance of each, zero at program start, filled by buildScene.
#pragma once

#include <cstdint>

#include <ode/ode.h>

static_assert(sizeof(dReal) == sizeof(float), "the physics engine must use single precision");

constexpr int kPlaneCount = 11;
constexpr int kBlockCount = 50;
constexpr int kCrateCount = 10;
constexpr int kShedCount = 15;
constexpr int kShedBoxCount = 5;
constexpr int kGridSize = 25;
constexpr int kCellSize = 50;
constexpr int kRouteCapacity = 9999;

// For asserts: callers only ever name planes and cells that exist.
constexpr bool isPlaneIndex(int k) { return k >= 0 && k < kPlaneCount; }
constexpr bool isGridCell(int x, int y) { return x >= 0 && x < kGridSize && y >= 0 && y < kGridSize; }

// The values of a plane's PlaneState.
constexpr std::int32_t kFollowRoute = 0;  // fly the route toward pathIndex
constexpr std::int32_t kPlanRoute = 1;    // plan a new route to a random cell
constexpr std::int32_t kRecentre = 2;     // back to the centre of the cell, after touching a block

// The values of a plane's helpGiven: what the autopilot last did for it on its current route
// when it stopped getting anywhere.
constexpr std::int32_t kNoHelp = 0;
constexpr std::int32_t kPlannedAnew = 1;  // a new route from where it was, flown cell by cell
constexpr std::int32_t kPutBack = 2;      // set upright at the centre of a clear cell

struct BodyGeom {
  dBodyID body;
  dGeomID geom;
};

struct Plane {
  dJointID hinge[5];
  dBodyID rightTipBody;
  dGeomID rightTipGeom;
  dBodyID leftTipBody;
  dGeomID leftTipGeom;
  dBodyID tailBody;
  dGeomID tailGeom;
  dBodyID fuselageBody;
  dGeomID fuselageGeom;
  dBodyID wingBody;
  dGeomID wingGeom;
  dBodyID projectileBody;
  dGeomID projectileGeom;
  bool autopilotOn;
  bool headingAligned;
  std::int32_t PlaneState;  // kFollowRoute, kPlanRoute or kRecentre
  bool sensed;              // the fuselage has been paired with a tower block
  std::int32_t projectileCount;
  std::int32_t PFpathLength;  // route entries 0 (destination) .. PFpathLength (start)
  std::int32_t pathIndex;     // the route entry being flown to; counts down to 0
  // How the plane gets on with its routes, kept by the autopilot while it is on.
  std::uint32_t legsFlown;     // route cells reached since the scene was built
  std::int32_t stepsSinceLeg;  // autopilot steps since the last route cell was reached
  std::int32_t helpGiven;      // kNoHelp, or the last help the autopilot gave a stuck plane
  std::int32_t pathX[kRouteCapacity];
  std::int32_t pathY[kRouteCapacity];
};

struct GridCell {
  std::int32_t listState;  // 0 not listed, 1 open, 2 closed
  std::int32_t G;
  std::int32_t H;
  std::int32_t F;
  std::int32_t parentX;
  std::int32_t parentY;
  bool blocked;
};

// The registry of engine handles, the plane table and the city grid: zero at program start,
// filled by buildScene.
struct Scene {
  dWorldID world;
  dSpaceID space;
  dJointGroupID contactGroup;
  dGeomID groundPlane;
  dGeomID blockGeoms[kBlockCount];
  BodyGeom crates[kCrateCount];
  BodyGeom sheds[kShedCount][kShedBoxCount];
  dBodyID tallBoxBody;
  dGeomID tallBoxGeom;
  dGeomID billboardGeom;
  Plane planes[kPlaneCount];
  GridCell grid[kGridSize][kGridSize];
};
extern Scene scene;

// Builds the whole city once, after the GL window exists, with gravity along z (the stored
// gravity setting).
void buildScene(float gravity);
// Puts plane k's five parts as they were built, upright and still, with the fuselage's centre
// at (x, y) and its nose along +x, at the height planes start from (they sink to the hover
// height as at the start). Clears the forces gathered for the next step.
void placePlane(int k, float x, float y);
// Destroys the contact group, the space (and every geom in it) and the world, in that order.
void destroyWorld();
