// Builds the simulated city in one pass (world, ground, crates, sheds, tall box, planes,
// tower blocks, billboard) and tears the engine objects down at exit.
#include <cassert>
#include <cstring>

#include "physics/random.h"
#include "physics/scene.h"

namespace {

// Gives body the inertia of a uniform solid box of the given density and sides, scaled to
// total mass `mass`. The sides are kept in double precision and handed over as dReal.
void setBoxMass(dBodyID body, dReal density, const double (&sides)[3], dReal mass) {
  dMass m;
  dMassSetZero(&m);
  dMassSetBox(&m, density, static_cast<dReal>(sides[0]), static_cast<dReal>(sides[1]),
              static_cast<dReal>(sides[2]));
  dMassAdjust(&m, mass);
  dBodySetMass(body, &m);
}

// The same for a uniform solid sphere.
void setSphereMass(dBodyID body, dReal density, dReal radius, dReal mass) {
  dMass m;
  dMassSetZero(&m);
  dMassSetSphere(&m, density, radius);
  dMassAdjust(&m, mass);
  dBodySetMass(body, &m);
}

// A box body with its geom in the space: body, position, mass, geom, attachment.
BodyGeom makeBox(dReal x, dReal y, dReal z, const double (&sides)[3], dReal density,
                 dReal mass) {
  BodyGeom box;
  box.body = dBodyCreate(scene.world);
  dBodySetPosition(box.body, x, y, z);
  setBoxMass(box.body, density, sides, mass);
  box.geom = dCreateBox(scene.space, static_cast<dReal>(sides[0]), static_cast<dReal>(sides[1]),
                        static_cast<dReal>(sides[2]));
  dGeomSetBody(box.geom, box.body);
  return box;
}

// One of a plane's three spheres: radius 1, mass 1, the geom made outside the space and then
// added to it; auto-disable keeps the world's default (off).
BodyGeom makePlaneSphere(dReal x, dReal y, dReal z) {
  BodyGeom sphere;
  sphere.body = dBodyCreate(scene.world);
  dBodySetPosition(sphere.body, x, y, z);
  setSphereMass(sphere.body, 1, 1, 1);
  sphere.geom = dCreateSphere(nullptr, 1);
  dGeomSetBody(sphere.geom, sphere.body);
  dSpaceAdd(scene.space, sphere.geom);
  return sphere;
}

// A hinge about the negative world y axis through the anchor; `locked` sets both stops to 0.
dJointID makeHinge(dBodyID body1, dBodyID body2, dReal ax, dReal ay, dReal az, bool locked) {
  dJointID joint = dJointCreateHinge(scene.world, nullptr);
  dJointAttach(joint, body1, body2);
  dJointSetHingeAxis(joint, 0, -90, 0);
  dJointSetHingeAnchor(joint, ax, ay, az);
  if (locked) {
    dJointSetHingeParam(joint, dParamLoStop, 0);
    dJointSetHingeParam(joint, dParamHiStop, 0);
  }
  return joint;
}

// The five boxes of a shed, in slot order: two end walls, two side walls, the roof.
// Positions are relative to the shed's offsets (ox, oz); y is absolute.
struct ShedBox {
  double sides[3];
  double dx, y, dz;
  float densityAndMass;
};
const ShedBox kShedBoxes[kShedBoxCount] = {
    {{0.5, 28, 15}, 130, 10.5, 7.5, 0.1f},
    {{0.5, 28, 15}, 160, 10.5, 7.5, 0.1f},
    {{30, 0.5, 15}, 145, 26, 7.5, 0.1f},
    {{30, 0.5, 15}, 145, -5, 7.5, 0.1f},
    {{35, 35, 0.5}, 145, 11, 15, 1.1f},
};

// Builds sheds first..end-1; every following shed moves 50 along x (stepX) or 15.5 up (stepZ).
void buildSheds(int first, int end, bool stepX, bool stepZ) {
  double ox = 0, oz = 0;
  for (int s = first; s < end; ++s) {
    for (int slot = 0; slot < kShedBoxCount; ++slot) {
      const ShedBox& box = kShedBoxes[slot];
      scene.sheds[s][slot] = makeBox(static_cast<dReal>(ox + box.dx), static_cast<dReal>(box.y),
                               static_cast<dReal>(oz + box.dz), box.sides, box.densityAndMass,
                               box.densityAndMass);
      dBodySetAutoDisableFlag(scene.sheds[s][slot].body, 1);
    }
    if (stepZ) oz += 15.5;
    if (stepX) ox += 50;
  }
}

// Where a plane's parts lie as built, from its reference point (h, h): x and y are added to h,
// z is the height above the ground.
struct PartPlace {
  dReal x, y, z;
};
constexpr PartPlace kTailPlace = {-4, 0, 11.25f};
constexpr PartPlace kRightTipPlace = {3.5f, -3.5f, 11.25f};
constexpr PartPlace kLeftTipPlace = {3.5f, 3.5f, 11.25f};
constexpr PartPlace kFuselagePlace = {0.5f, 0, 10.75f};
constexpr PartPlace kWingPlace = {3.5f, 0, 11.25f};

// Plane k: five bodies (tail, right tip, left tip, fuselage, wing) around the reference
// point (h, h) at base height 10, then five hinges that make them one rigid assembly.
void buildPlane(int k) {
  assert(isPlaneIndex(k));
  Plane& p = scene.planes[k];
  const dReal h = static_cast<dReal>(20 + 10 * k);
  p.PlaneState = kPlanRoute;
  p.autopilotOn = false;
  p.headingAligned = false;
  p.sensed = false;
  p.legsFlown = 0;
  p.stepsSinceLeg = 0;
  p.helpGiven = kNoHelp;

  const BodyGeom tail = makePlaneSphere(h + kTailPlace.x, h + kTailPlace.y, kTailPlace.z);
  p.tailBody = tail.body;
  p.tailGeom = tail.geom;
  const BodyGeom rightTip =
      makePlaneSphere(h + kRightTipPlace.x, h + kRightTipPlace.y, kRightTipPlace.z);
  p.rightTipBody = rightTip.body;
  p.rightTipGeom = rightTip.geom;
  const BodyGeom leftTip =
      makePlaneSphere(h + kLeftTipPlace.x, h + kLeftTipPlace.y, kLeftTipPlace.z);
  p.leftTipBody = leftTip.body;
  p.leftTipGeom = leftTip.geom;

  static const double kFuselageSides[3] = {10, 2, 0.5};
  const BodyGeom fuselage = makeBox(h + kFuselagePlace.x, h + kFuselagePlace.y, kFuselagePlace.z,
                                    kFuselageSides, 1, 1);
  dBodySetAutoDisableFlag(fuselage.body, 1);
  p.fuselageBody = fuselage.body;
  p.fuselageGeom = fuselage.geom;
  static const double kWingSides[3] = {1, 8, 0.1};
  const BodyGeom wing =
      makeBox(h + kWingPlace.x, h + kWingPlace.y, kWingPlace.z, kWingSides, 1, 1);
  dBodySetAutoDisableFlag(wing.body, 1);
  p.wingBody = wing.body;
  p.wingGeom = wing.geom;

  p.hinge[0] = makeHinge(p.wingBody, p.rightTipBody, h + 3.5f, h - 3.5f, 11.25f, true);
  p.hinge[1] = makeHinge(p.wingBody, p.leftTipBody, h + 3.5f, h + 3.5f, 11.25f, true);
  p.hinge[2] = makeHinge(p.fuselageBody, p.tailBody, h - 4, h, 11.25f, true);
  p.hinge[3] = makeHinge(p.fuselageBody, p.wingBody, h + 4, h, 11.25f, false);
  p.hinge[4] = makeHinge(p.fuselageBody, p.wingBody, h + 3, h, 11.25f, false);
}

// Fifty static tower blocks on distinct random cells with both indices in 5..23. The
// generator is seeded afresh first; a rejected cell costs two draws, an accepted one three.
void buildBlocks() {
  seedRandom();
  int made = 0;
  while (made < kBlockCount) {
    const int x = drawRandom() % 24;
    const int y = drawRandom() % 24;
    assert(isGridCell(x, y));  // drawRandom never gives a negative number
    if (!scene.grid[x][y].blocked && x > 4 && y > 4) {
      const int height = (drawRandom() % 5 + 1) * 20;
      dGeomID geom = dCreateBox(scene.space, 50, 50, static_cast<dReal>(height));
      dGeomSetPosition(geom, static_cast<dReal>(50 * x + 25), static_cast<dReal>(50 * y + 25),
                       static_cast<dReal>(height / 2));
      scene.blockGeoms[made++] = geom;
      scene.grid[x][y].blocked = true;
    }
  }
}

}  // namespace

// Called once, after the GL window exists; the random draws happen in a fixed order, so a
// pinned seed reproduces the whole layout.
void buildScene(float gravity) {
  dInitODE2(0);  // the engine needs this before its first call

  scene.world = dWorldCreate();
  scene.space = dHashSpaceCreate(nullptr);
  dWorldSetCFM(scene.world, 0.001f);
  dWorldSetERP(scene.world, 1.001f);
  dWorldSetContactMaxCorrectingVel(scene.world, 1.1f);
  scene.contactGroup = dJointGroupCreate(0);
  dWorldSetGravity(scene.world, 0, 0, gravity);
  scene.groundPlane = dCreatePlane(scene.space, 0, 0, 1, 0);

  seedRandom();
  static const double kCrateSides[3] = {2, 5, 10};
  for (int i = 0; i < kCrateCount; ++i) {
    BodyGeom& crate = scene.crates[i];
    crate.body = dBodyCreate(scene.world);
    const int a = drawRandom() % 1200;  // the first draw is the crate's y
    const int b = drawRandom() % 1200;
    dBodySetPosition(crate.body, static_cast<dReal>(b), static_cast<dReal>(a), 15);
    setBoxMass(crate.body, 0.01f, kCrateSides, 0.1f);
    crate.geom = dCreateBox(scene.space, 2, 5, 10);
    dGeomSetBody(crate.geom, crate.body);
    dBodySetAutoDisableFlag(crate.body, 10);
  }

  buildSheds(0, 3, false, true);
  buildSheds(3, 15, true, false);

  static const double kTallBoxSides[3] = {2, 2, 7.2};
  const BodyGeom tallBox = makeBox(10, 10, 105, kTallBoxSides, 0.5f, 0.5f);
  scene.tallBoxBody = tallBox.body;
  scene.tallBoxGeom = tallBox.geom;

  for (int k = 0; k < kPlaneCount; ++k) buildPlane(k);

  buildBlocks();

  dMatrix3 Rtx;
  dRFromAxisAndAngle(Rtx, 0, -99, -54, 3.14f);
  scene.billboardGeom = dCreateBox(scene.space, 10, 0.5f, 10);
  dGeomSetPosition(scene.billboardGeom, -45, -45, 2);
  dGeomSetRotation(scene.billboardGeom, Rtx);
}

void placePlane(int k, float x, float y) {
  assert(isPlaneIndex(k));
  const Plane& p = scene.planes[k];
  // The reference point that puts the fuselage's centre at (x, y).
  const dReal hx = x - kFuselagePlace.x, hy = y - kFuselagePlace.y;
  const struct {
    dBodyID body;
    PartPlace place;
  } parts[] = {{p.tailBody, kTailPlace},
               {p.rightTipBody, kRightTipPlace},
               {p.leftTipBody, kLeftTipPlace},
               {p.fuselageBody, kFuselagePlace},
               {p.wingBody, kWingPlace}};
  const dQuaternion upright = {1, 0, 0, 0};
  for (const auto& part : parts) {
    dBodySetPosition(part.body, hx + part.place.x, hy + part.place.y, part.place.z);
    dBodySetQuaternion(part.body, upright);
    dBodySetLinearVel(part.body, 0, 0, 0);
    dBodySetAngularVel(part.body, 0, 0, 0);
    dBodySetForce(part.body, 0, 0, 0);
    dBodySetTorque(part.body, 0, 0, 0);
    dBodyEnable(part.body);
  }
}

// Called once at exit. Destroying the space destroys its geoms and destroying the world its
// bodies and joints; afterwards the registry, planes and grid are back at their start values,
// so no stale handle survives and a later build starts clean.
void destroyWorld() {
  dJointGroupDestroy(scene.contactGroup);
  dSpaceDestroy(scene.space);
  dWorldDestroy(scene.world);
  dCloseODE();

  scene.world = nullptr;
  scene.space = nullptr;
  scene.contactGroup = nullptr;
  scene.groundPlane = nullptr;
  std::memset(scene.blockGeoms, 0, sizeof scene.blockGeoms);
  std::memset(scene.crates, 0, sizeof scene.crates);
  std::memset(scene.sheds, 0, sizeof scene.sheds);
  scene.tallBoxBody = nullptr;
  scene.tallBoxGeom = nullptr;
  scene.billboardGeom = nullptr;
  std::memset(scene.planes, 0, sizeof scene.planes);
  std::memset(scene.grid, 0, sizeof scene.grid);
}
