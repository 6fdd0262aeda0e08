// The one instance of the scene's shared data: engine handles, plane table and city grid.
// All of it is zero at program start; buildScene fills it and destroyWorld empties it again.
#include "physics/scene.h"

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
