// Construction of the city: world parameters, the random layout of crates and tower blocks,
// masses, the start poses of sheds, planes and billboard, and teardown.
#include <cmath>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace {

using physicstest::SceneTest;

// Expected values are given as doubles and narrowed to float before the tolerant comparison. The
// hinge anchor and axis checks reuse this for any three-component vector.
void expectPosition(const dReal* p, double x, double y, double z) {
  EXPECT_FLOAT_EQ(p[0], static_cast<float>(x));
  EXPECT_FLOAT_EQ(p[1], static_cast<float>(y));
  EXPECT_FLOAT_EQ(p[2], static_cast<float>(z));
}

// The class check comes first because the length query is valid just for boxes. A failed ASSERT
// returns from this helper alone, so the calling test carries on.
void expectBoxSides(dGeomID geom, double lx, double ly, double lz) {
  ASSERT_EQ(dGeomGetClass(geom), dBoxClass);
  dVector3 sides;
  dGeomBoxGetLengths(geom, sides);
  EXPECT_FLOAT_EQ(sides[0], static_cast<float>(lx));
  EXPECT_FLOAT_EQ(sides[1], static_cast<float>(ly));
  EXPECT_FLOAT_EQ(sides[2], static_cast<float>(lz));
}

// Total mass and the diagonal inertia of a uniform solid box of that mass.
void expectBoxMass(dBodyID body, double mass, double lx, double ly, double lz) {
  dMass m;
  dBodyGetMass(body, &m);
  EXPECT_FLOAT_EQ(m.mass, static_cast<float>(mass));
  // ODE stores the inertia as a 3x4 matrix in row order, so the diagonal sits at 0, 5 and 10. For
  // a crate of mass 0.1 and sides 2, 5, 10 the first entry is 0.1 / 12 * (25 + 100), about 1.042.
  // The tolerance scales with the mass.
  EXPECT_NEAR(m.I[0], mass / 12 * (ly * ly + lz * lz), 1e-4 * mass);
  EXPECT_NEAR(m.I[5], mass / 12 * (lx * lx + lz * lz), 1e-4 * mass);
  EXPECT_NEAR(m.I[10], mass / 12 * (lx * lx + ly * ly), 1e-4 * mass);
}

// Rotations are 3x4 arrays, hence the stride of 4; the padding column is not compared. The
// comparison is exact, so even a tiny rotation counts as a difference.
bool isIdentity(const dReal* r) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (r[i * 4 + j] != (i == j ? 1.0f : 0.0f)) return false;
  return true;
}

TEST_F(SceneTest, WorldHasItsParametersAndEveryObject) {
  dVector3 gravity;
  dWorldGetGravity(scene.world, gravity);
  EXPECT_FLOAT_EQ(gravity[0], 0);
  EXPECT_FLOAT_EQ(gravity[1], 0);
  EXPECT_FLOAT_EQ(gravity[2], -10.005f);  // the built-in setting, as preview uses it
  EXPECT_FLOAT_EQ(dWorldGetERP(scene.world), 1.001f);
  EXPECT_FLOAT_EQ(dWorldGetCFM(scene.world), 0.001f);
  EXPECT_FLOAT_EQ(dWorldGetContactMaxCorrectingVel(scene.world), 1.1f);
  EXPECT_EQ(dSpaceGetClass(scene.space), dHashSpaceClass);
  // The world default is off, although crates, shed boxes, fuselages and wings are expected to
  // have their own flag on. The flag therefore has to be checked body by body.
  EXPECT_EQ(dWorldGetAutoDisableFlag(scene.world), 0);

  dVector4 ground;
  dGeomPlaneGetParams(scene.groundPlane, ground);
  // A plane geom is a*x + b*y + c*z = d, so these two entries describe an upward-facing ground at
  // z = 0.
  EXPECT_FLOAT_EQ(ground[2], 1);
  EXPECT_FLOAT_EQ(ground[3], 0);

  // Ground, 10 crates, 75 shed boxes, the tall box, 55 plane parts, 50 blocks, the billboard.
  EXPECT_EQ(dSpaceGetNumGeoms(scene.space), 1 + 10 + 75 + 1 + 55 + 50 + 1);
  // 141 bodies against 193 geoms: the ground, the 50 blocks and the billboard are static and have
  // no body.
  EXPECT_EQ(physicstest::worldBodyCount(), 10 + 75 + 1 + 55);
}

class GravitySettingTest : public SceneTest {
 protected:
  void SetUp() override {
    settings.sGravity = -3.25f;  // as a loaded setting would leave it before the build
    // The base SetUp builds the scene, and the world takes its gravity during that build, so the
    // setting must be written before this call.
    SceneTest::SetUp();
  }
};

TEST_F(GravitySettingTest, WorldTakesTheGravityTheSettingHolds) {
  dVector3 gravity;
  dWorldGetGravity(scene.world, gravity);
  EXPECT_FLOAT_EQ(gravity[2], -3.25f);
}

// The layout invariants hold whatever the seed.
class BlockLayoutTest : public SceneTest, public ::testing::WithParamInterface<std::uint32_t> {
 protected:
  std::uint32_t seed() const override { return GetParam(); }
};

TEST_P(BlockLayoutTest, FiftyDistinctBlocksStandCentredOnInnerCells) {
  std::set<std::pair<int, int>> blockCells;
  for (dGeomID block : scene.blockGeoms) {
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(dGeomGetBody(block), nullptr);
    dVector3 sides;
    dGeomBoxGetLengths(block, sides);
    EXPECT_FLOAT_EQ(sides[0], 50);
    EXPECT_FLOAT_EQ(sides[1], 50);
    // Truncating and then comparing with the original proves the height is a whole number before
    // the list of permitted heights is tested.
    const int height = static_cast<int>(sides[2]);
    EXPECT_EQ(static_cast<float>(height), sides[2]);
    EXPECT_TRUE(height == 20 || height == 40 || height == 60 || height == 80 || height == 100)
        << height;

    const dReal* p = dGeomGetPosition(block);
    // Truncation recovers the cell because a block stands at its middle: a centre at 375 gives 375
    // / 50 = 7, and 50 * 7 + 25 leads back to 375. An off-centre block would still map to a cell
    // but fail the position check that follows.
    const int x = static_cast<int>(p[0]) / 50, y = static_cast<int>(p[1]) / 50;
    expectPosition(p, 50 * x + 25, 50 * y + 25, height / 2);
    EXPECT_TRUE(x >= 5 && x <= 23 && y >= 5 && y <= 23) << x << "," << y;
    EXPECT_TRUE(scene.grid[x][y].blocked);
    blockCells.insert({x, y});
  }
  // A set drops duplicates, so a size of 50 means no two blocks share a cell. With the count of
  // blocked cells below, it also shows that no cell is flagged without a block on it.
  EXPECT_EQ(blockCells.size(), 50u);

  int blocked = 0;
  for (int x = 0; x < kGridSize; ++x)
    for (int y = 0; y < kGridSize; ++y) {
      const GridCell& c = scene.grid[x][y];
      blocked += c.blocked;
      // The bitwise OR is zero just when all six search fields are zero, the clean state the path
      // planner expects between searches.
      EXPECT_EQ(c.listState | c.G | c.H | c.F | c.parentX | c.parentY, 0);
    }
  EXPECT_EQ(blocked, 50);
}

// The parameters cover both ends of the unsigned 32-bit range and the largest signed value,
// besides the fixture's usual seed.
INSTANTIATE_TEST_SUITE_P(Seeds, BlockLayoutTest,
                         ::testing::Values(0u, 1u, physicstest::kSeed, 0x7FFFFFFFu, 0xFFFFFFFFu));

TEST_F(SceneTest, FixedSequencePlacesCratesThenReseedsForTheBlocks) {
  // Replay the pinned sequence: two draws per crate (y first), then a fresh seeding, then two
  // draws per rejected cell and three per accepted one.
  seedRandom();
  for (int i = 0; i < kCrateCount; ++i) {
    // The two draws are separate statements so that their order is fixed: the first becomes y and
    // the second x, which is why b comes before a in the check.
    const int a = drawRandom() % 1200;
    const int b = drawRandom() % 1200;
    expectPosition(dBodyGetPosition(scene.crates[i].body), b, a, 15);
  }
  // With a pinned seed this restarts the sequence, so the first block cell comes from the same two
  // numbers that placed crate 0, now taken modulo 24.
  seedRandom();
  bool taken[24][24] = {};
  int made = 0, rejected = 0;
  while (made < kBlockCount) {
    const int x = drawRandom() % 24, y = drawRandom() % 24;
    // The test for a rejected cell must come before the height draw. Drawing a height for a
    // rejected cell would shift every later number and misplace the remaining blocks.
    if (taken[x][y] || x <= 4 || y <= 4) {
      ++rejected;
      continue;
    }
    // A draw of 7 gives 7 % 5 + 1 = 3, so a height of 60 and a centre at z = 30, with the base on
    // the ground.
    const int height = (drawRandom() % 5 + 1) * 20;
    taken[x][y] = true;
    expectPosition(dGeomGetPosition(scene.blockGeoms[made]), 50 * x + 25, 50 * y + 25, height / 2);
    ++made;
  }
  EXPECT_GT(rejected, 0);  // the seed exercises the rejection path too
  // The generator is left just after the last block draw, where the autopilot goes on.
  const int next = drawRandom();
  pinRandomSeed(physicstest::kSeed);
  // The value in next came from the replay above. A real rebuild from the same seed must leave the
  // generator at that same point, so a build that takes one draw more or fewer shows up here.
  destroyWorld();
  buildScene(settings.sGravity);
  EXPECT_EQ(drawRandom(), next);
}

TEST_F(SceneTest, CratesShedsAndTallBoxHaveTheirShapesAndMasses) {
  for (const BodyGeom& crate : scene.crates) {
    expectBoxSides(crate.geom, 2, 5, 10);
    expectBoxMass(crate.body, 0.1, 2, 5, 10);
    EXPECT_EQ(dGeomGetBody(crate.geom), crate.body);
    // A non-zero flag lets the engine put a crate to sleep once it comes to rest. The tall box
    // below is expected to have it off.
    EXPECT_NE(dBodyGetAutoDisableFlag(crate.body), 0);
  }
  for (int s = 0; s < kShedCount; ++s) {
    for (int slot = 0; slot < 4; ++slot) {
      // Slots 0 and 1 are the walls running along y, slots 2 and 3 those along x, and slot 4 is
      // the flat roof.
      const double lx = slot < 2 ? 0.5 : 30, ly = slot < 2 ? 28 : 0.5;
      expectBoxSides(scene.sheds[s][slot].geom, lx, ly, 15);
      expectBoxMass(scene.sheds[s][slot].body, 0.1, lx, ly, 15);
    }
    expectBoxSides(scene.sheds[s][4].geom, 35, 35, 0.5);
    expectBoxMass(scene.sheds[s][4].body, 1.1, 35, 35, 0.5);
    for (const BodyGeom& box : scene.sheds[s]) {
      EXPECT_EQ(dGeomGetBody(box.geom), box.body);
      EXPECT_NE(dBodyGetAutoDisableFlag(box.body), 0);
    }
  }
  expectPosition(dBodyGetPosition(scene.tallBoxBody), 10, 10, 105);
  expectBoxSides(scene.tallBoxGeom, 2, 2, 7.2);
  expectBoxMass(scene.tallBoxBody, 0.5, 2, 2, 7.2);
  EXPECT_EQ(dGeomGetBody(scene.tallBoxGeom), scene.tallBoxBody);
  EXPECT_EQ(dBodyGetAutoDisableFlag(scene.tallBoxBody), 0);
}

TEST_F(SceneTest, ShedsStandStackedAndInARow) {
  // Box positions relative to a shed's x and z offsets.
  const double local[kShedBoxCount][3] = {
      {130, 10.5, 7.5}, {160, 10.5, 7.5}, {145, 26, 7.5}, {145, -5, 7.5}, {145, 11, 15}};
  for (int s = 0; s < kShedCount; ++s) {
    // Sheds 0 to 2 are stacked at x offset 0, 15.5 apart in height. From shed 3 on they stand on
    // the ground 50 apart, starting again at offset 0: shed 4 is at 50, shed 5 at 100.
    const double ox = s < 3 ? 0 : 50.0 * (s - 3);
    const double oz = s < 3 ? 15.5 * s : 0;
    for (int slot = 0; slot < kShedBoxCount; ++slot) {
      SCOPED_TRACE(::testing::Message() << "shed " << s << " slot " << slot);
      expectPosition(dBodyGetPosition(scene.sheds[s][slot].body), ox + local[slot][0], local[slot][1],
                     oz + local[slot][2]);
      EXPECT_TRUE(isIdentity(dBodyGetRotation(scene.sheds[s][slot].body)));
    }
  }
  // Sheds 0 and 3 both have zero offsets, so they start in exactly the same place. The test pins
  // this overlap as part of the expected layout.
  for (int slot = 0; slot < kShedBoxCount; ++slot) {
    const dReal* a = dBodyGetPosition(scene.sheds[0][slot].body);
    const dReal* b = dBodyGetPosition(scene.sheds[3][slot].body);
    EXPECT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]);
  }
  // The top roof of the stack: 15 for the roof's own centre plus 2 * 15.5 for the two sheds
  // beneath.
  EXPECT_FLOAT_EQ(dBodyGetPosition(scene.sheds[2][4].body)[2], 46);
}

TEST_F(SceneTest, EveryPlaneStartsAsOneRigidAssembly) {
  for (int k = 0; k < kPlaneCount; ++k) {
    SCOPED_TRACE(::testing::Message() << "plane " << k);
    const Plane& p = scene.planes[k];
    // The planes are lined up along the diagonal, with h as both the x and y reference. Plane 2
    // has h = 40, so its tail is at x = 36 and its wing tips at x = 43.5, y = 36.5 and 43.5.
    const double h = 20 + 10 * k;
    expectPosition(dBodyGetPosition(p.tailBody), 16 + 10 * k, 20 + 10 * k, 11.25);
    expectPosition(dBodyGetPosition(p.rightTipBody), h + 3.5, h - 3.5, 11.25);
    expectPosition(dBodyGetPosition(p.leftTipBody), h + 3.5, h + 3.5, 11.25);
    expectPosition(dBodyGetPosition(p.fuselageBody), 20.5 + 10 * k, 20 + 10 * k, 10.75);
    expectPosition(dBodyGetPosition(p.wingBody), h + 3.5, h, 11.25);

    const dGeomID spheres[3] = {p.tailGeom, p.rightTipGeom, p.leftTipGeom};
    const dBodyID sphereBodies[3] = {p.tailBody, p.rightTipBody, p.leftTipBody};
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(dGeomGetClass(spheres[i]), dSphereClass);
      EXPECT_FLOAT_EQ(dGeomSphereGetRadius(spheres[i]), 1);
      EXPECT_EQ(dGeomGetBody(spheres[i]), sphereBodies[i]);
      EXPECT_EQ(dGeomGetSpace(spheres[i]), scene.space);
      EXPECT_EQ(dBodyGetAutoDisableFlag(sphereBodies[i]), 0);
      dMass m;
      dBodyGetMass(sphereBodies[i], &m);
      EXPECT_FLOAT_EQ(m.mass, 1);
      EXPECT_NEAR(m.I[0], 0.4, 1e-5);  // uniform solid sphere: 2/5 m r^2
    }
    expectBoxSides(p.fuselageGeom, 10, 2, 0.5);
    expectBoxMass(p.fuselageBody, 1, 10, 2, 0.5);
    expectBoxSides(p.wingGeom, 1, 8, 0.1);
    expectBoxMass(p.wingBody, 1, 1, 8, 0.1);
    EXPECT_NE(dBodyGetAutoDisableFlag(p.fuselageBody), 0);
    EXPECT_NE(dBodyGetAutoDisableFlag(p.wingBody), 0);

    dBodyID bodies[5];
    physicstest::planeBodies(k, bodies);
    for (dBodyID b : bodies) EXPECT_TRUE(isIdentity(dBodyGetRotation(b)));

    struct HingeCase {
      dBodyID body1, body2;
      double ax, ay;
      bool locked;
    };
    // The locked hinges fix the tips to the wing and the tail to the fuselage. The last two join
    // the same pair of bodies at anchors 1 apart with parallel axes, so each blocks the turning
    // the other would allow and neither needs stops.
    const HingeCase hinges[5] = {{p.wingBody, p.rightTipBody, h + 3.5, h - 3.5, true},
                                 {p.wingBody, p.leftTipBody, h + 3.5, h + 3.5, true},
                                 {p.fuselageBody, p.tailBody, h - 4, h, true},
                                 {p.fuselageBody, p.wingBody, h + 4, h, false},
                                 {p.fuselageBody, p.wingBody, h + 3, h, false}};
    for (int j = 0; j < 5; ++j) {
      SCOPED_TRACE(::testing::Message() << "hinge " << j);
      dJointID hinge = p.hinge[j];
      ASSERT_EQ(dJointGetType(hinge), dJointTypeHinge);
      EXPECT_EQ(dJointGetBody(hinge, 0), hinges[j].body1);
      EXPECT_EQ(dJointGetBody(hinge, 1), hinges[j].body2);
      dVector3 anchor, axis;
      dJointGetHingeAnchor(hinge, anchor);
      expectPosition(anchor, hinges[j].ax, hinges[j].ay, 11.25);
      dJointGetHingeAxis(hinge, axis);
      expectPosition(axis, 0, -1, 0);
      // Equal stops at 0 hold a hinge at its starting angle, while infinite stops mean no limit is
      // set.
      const float lo = dJointGetHingeParam(hinge, dParamLoStop);
      const float hi = dJointGetHingeParam(hinge, dParamHiStop);
      if (hinges[j].locked) {
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 0);
      } else {
        EXPECT_TRUE(std::isinf(lo) && lo < 0);
        EXPECT_TRUE(std::isinf(hi) && hi > 0);
      }
    }

    // State 1 is the one the navigation soak counts as planning. It goes with a route length and
    // index of 0, since no route has been stored yet.
    EXPECT_EQ(p.PlaneState, 1);
    EXPECT_FALSE(p.autopilotOn);
    EXPECT_FALSE(p.headingAligned);
    EXPECT_EQ(p.sensed, 0);
    EXPECT_EQ(p.projectileCount, 0);
    EXPECT_EQ(p.projectileBody, nullptr);
    EXPECT_EQ(p.projectileGeom, nullptr);
    EXPECT_EQ(p.PFpathLength, 0);
    EXPECT_EQ(p.pathIndex, 0);
  }
}

TEST_F(SceneTest, BillboardIsAStaticBoxTurnedAboutItsAxis) {
  expectBoxSides(scene.billboardGeom, 10, 0.5, 10);
  EXPECT_EQ(dGeomGetBody(scene.billboardGeom), nullptr);
  expectPosition(dGeomGetPosition(scene.billboardGeom), -45, -45, 2);

  // Rodrigues' rotation about the normalised axis (0, -99, -54) by 3.14 (not pi).
  const double len = std::sqrt(99.0 * 99 + 54.0 * 54);
  const double n[3] = {0, -99 / len, -54 / len};
  // The float constant matters: the sine of 3.14 is about 0.0016, whereas pi would give almost 0,
  // a difference well above the 1e-5 tolerance.
  const double angle = 3.14f, c = std::cos(angle), s = std::sin(angle);
  // This is the cross-product matrix of the axis. The expected rotation is cos * I + sin * cross +
  // (1 - cos) * n * nT, compared entry by entry.
  const double cross[3][3] = {{0, -n[2], n[1]}, {n[2], 0, -n[0]}, {-n[1], n[0], 0}};
  const dReal* r = dGeomGetRotation(scene.billboardGeom);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(r[i * 4 + j], (i == j ? c : 0) + s * cross[i][j] + (1 - c) * n[i] * n[j], 1e-5)
          << i << "," << j;
}

TEST_F(SceneTest, TeardownEmptiesTheRegistryAndARebuildRepeatsTheCity) {
  dVector3 crate0;
  // The position has to be copied, because ODE returns a pointer into the body and destroyWorld
  // frees that body before the comparison.
  dCopyVector3(crate0, dBodyGetPosition(scene.crates[0].body));
  bool blocked[kGridSize][kGridSize];
  for (int x = 0; x < kGridSize; ++x)
    for (int y = 0; y < kGridSize; ++y) blocked[x][y] = scene.grid[x][y].blocked;

  destroyWorld();
  EXPECT_EQ(scene.world, nullptr);
  EXPECT_EQ(scene.space, nullptr);
  EXPECT_EQ(scene.contactGroup, nullptr);
  // Plane 10 and block 49 are the last of their arrays, so a clearing loop that stopped short
  // would be noticed.
  EXPECT_EQ(scene.planes[10].fuselageBody, nullptr);
  EXPECT_EQ(scene.blockGeoms[49], nullptr);
  int anyBlocked = 0;
  for (auto& column : scene.grid)
    for (const GridCell& c : column) anyBlocked += c.blocked;
  EXPECT_EQ(anyBlocked, 0);

  buildScene(settings.sGravity);  // same pinned seed
  // The crate and the blocked cells together cover both random stages of the build, the crate
  // draws and the block draws after the reseeding.
  expectPosition(dBodyGetPosition(scene.crates[0].body), crate0[0], crate0[1], crate0[2]);
  for (int x = 0; x < kGridSize; ++x)
    for (int y = 0; y < kGridSize; ++y) EXPECT_EQ(scene.grid[x][y].blocked, blocked[x][y]);
}

}  // namespace
