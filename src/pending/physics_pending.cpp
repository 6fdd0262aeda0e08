// Placeholder for the physics module while it is written; removed when it lands.
#include "physics/flight_control.h"
#include "physics/random.h"
#include "physics/scene.h"
#include "physics/simulation_step.h"

// Defines the scene's handles, planes and grid as zero-initialised globals beside empty functions,
// so nothing is built, stepped or steered.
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
void buildScene() {}
void destroyWorld() {}
// The header's extern declaration gives this const external linkage; without it the name would
// stay private to this file.
const float stepSize = 0.05f;
void simulationStep() {}
float zforce = 13.982993f;
float zinc = 0.001f;
float desiredZ = 5.0f;
std::int32_t speedFactor;
void updateFlight() {}
void dampPlanes() {}
void brakePlane(int) {}
void steerRight(int) {}
void steerLeft(int) {}
void thrustForward(int) {}
void thrustReverse(int) {}
void fireProjectile(int) {}
