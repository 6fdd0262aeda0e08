// A plane that stops getting anywhere is helped, and only such a plane: a new route flown cell by
// cell first, then a put-back upright in the nearest clear cell. (The night itself, where planes
// get stuck in these ways, is the night benchmark's short run.)
#include <gtest/gtest.h>

#include <cmath>

#include "navigation/autopilot.h"
#include "navigation/plane_rescue.h"
#include "physics/flight_control.h"
#include "physics/scene.h"
#include "physics/simulation_step.h"
#include "scene_fixture.h"

namespace {

constexpr int kPlane = 4;

float centreOf(int cell) { return static_cast<float>(cell * kCellSize + kCellSize / 2); }

// Puts the fuselage at (x, y), nose along +x, upright.
void poseFuselage(int k, float x, float y) {
  const dBodyID f = scene.planes[k].fuselageBody;
  dBodySetPosition(f, x, y, 10.75f);
  const dQuaternion upright = {1, 0, 0, 0};
  dBodySetQuaternion(f, upright);
}

// A route of three cells along +x from (sx, sy); the plane flies toward entry 1.
void giveRoute(Plane& p, int sx, int sy) {
  p.PFpathLength = 2;
  for (int i = 0; i <= 2; ++i) p.pathX[i] = sx + 2 - i, p.pathY[i] = sy;
  p.pathIndex = 1;
  p.PlaneState = kFollowRoute;
}

// A free cell with free cells on both sides along x, for the routes above.
void freeRow(int& x, int& y) {
  for (y = 0; y < kGridSize; ++y)
    for (x = 0; x + 3 < kGridSize; ++x)
      if (!scene.grid[x][y].blocked && !scene.grid[x + 1][y].blocked &&
          !scene.grid[x + 2][y].blocked && !scene.grid[x + 3][y].blocked)
        return;
  FAIL() << "no free row";
}

bool upright(int k) {
  for (dBodyID b : {scene.planes[k].fuselageBody, scene.planes[k].tailBody})
    if (dBodyGetRotation(b)[10] < 0.999f) return false;
  return true;
}

class StuckPlaneTest : public scenefixture::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    flight.speedFactor = 10;
    switchAutopilot(kPlane, true);
  }
};

// The route cell counts as reached 50 units out on a route like any other, 15 out on a route
// the plane was helped onto; reaching the destination ends the help.
TEST_F(StuckPlaneTest, HelpedPlaneFliesToEachCellsCentre) {
  struct {
    const char* name;
    int help, pathIndex;
    float distance;
    bool reached;
    int helpAfter;
  } cases[] = {
      {"unhelped, 40 out: reached", kNoHelp, 1, 40, true, kNoHelp},
      {"helped, 40 out: not yet", kPlannedAnew, 1, 40, false, kPlannedAnew},
      {"helped, 10 out: reached", kPlannedAnew, 1, 10, true, kPlannedAnew},
      {"put back, 10 out: reached", kPutBack, 1, 10, true, kPutBack},
      {"helped, destination reached: flies as any other again", kPlannedAnew, 0, 10, true, kNoHelp},
  };
  int x, y;
  freeRow(x, y);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Plane& p = scene.planes[kPlane];
    giveRoute(p, x, y);
    p.pathIndex = c.pathIndex;
    p.helpGiven = c.help;
    p.stepsSinceLeg = 500;
    const unsigned legs = p.legsFlown;
    const int target = p.pathX[c.pathIndex];
    poseFuselage(kPlane, centreOf(target) - c.distance, centreOf(y));
    runAutopilot(kPlane);
    EXPECT_EQ(p.legsFlown - legs, c.reached ? 1u : 0u);
    EXPECT_EQ(p.stepsSinceLeg, c.reached ? 0 : 501);
    EXPECT_EQ(p.helpGiven, c.helpAfter);
  }
}

// Nothing moves here (no simulation step), so the plane never reaches its next cell: it is left
// alone up to the stuck limit, then plans anew where it is, then is put back in a clear cell.
TEST_F(StuckPlaneTest, StuckPlaneIsHelpedInTwoStages) {
  Plane& p = scene.planes[kPlane];
  int x, y;
  freeRow(x, y);
  giveRoute(p, x, y);
  // In the route's start cell, 60 units from the next one, tipped over: no route cell is
  // reached, nor one of a new route from here, flown cell by cell.
  const float px = centreOf(x) - 10, py = centreOf(y);
  poseFuselage(kPlane, px, py);
  dMatrix3 flipped;
  dRFromAxisAndAngle(flipped, 1, 0, 0, 3.14159265f);
  dBodySetRotation(p.fuselageBody, flipped);

  for (int i = 1; i < kStuckSteps; ++i) runAutopilot(kPlane);
  EXPECT_EQ(p.helpGiven, kNoHelp);
  EXPECT_EQ(p.PlaneState, kFollowRoute);

  runAutopilot(kPlane);
  EXPECT_EQ(p.helpGiven, kPlannedAnew);
  EXPECT_EQ(p.PlaneState, kPlanRoute);
  EXPECT_FLOAT_EQ(dBodyGetPosition(p.fuselageBody)[0], px) << "a new plan moves nothing";

  for (int i = 1; i < kStuckSteps; ++i) runAutopilot(kPlane);
  EXPECT_EQ(p.helpGiven, kPlannedAnew);
  runAutopilot(kPlane);
  EXPECT_EQ(p.helpGiven, kPutBack);
  EXPECT_EQ(p.PlaneState, kPlanRoute);
  const dReal* f = dBodyGetPosition(p.fuselageBody);
  EXPECT_EQ(std::fmod(f[0], kCellSize), kCellSize / 2) << "at a cell's centre";
  EXPECT_EQ(std::fmod(f[1], kCellSize), kCellSize / 2);
  EXPECT_LE(std::fabs(f[0] - px), 1.5f * kCellSize) << "in a cell next to where it was";
  EXPECT_TRUE(upright(kPlane));
  EXPECT_FALSE(planeTouchesAnything(kPlane));
}

// A plane that keeps reaching route cells is never helped, however long it flies.
TEST_F(StuckPlaneTest, ProgressRestartsTheCount) {
  Plane& p = scene.planes[kPlane];
  int x, y;
  freeRow(x, y);
  for (int round = 0; round < 3; ++round) {
    giveRoute(p, x, y);
    poseFuselage(kPlane, centreOf(x) - 10, centreOf(y));  // 60 from the next route cell
    for (int i = 1; i < kStuckSteps; ++i) runAutopilot(kPlane);
    poseFuselage(kPlane, centreOf(x + 1), centreOf(y));  // on the next route cell
    runAutopilot(kPlane);
    EXPECT_EQ(p.helpGiven, kNoHelp);
    EXPECT_EQ(p.stepsSinceLeg, 0);
  }
}

// Where a put-back lands: the nearest cell that is no block, has no other plane near its centre
// and where the plane touches nothing; inside the grid whatever the plane's position.
TEST_F(StuckPlaneTest, PutBackFindsTheNearestClearCell) {
  int bx = -1, by = -1;  // a block with a free cell to its west
  for (int x = 1; x < kGridSize && bx < 0; ++x)
    for (int y = 0; y < kGridSize && bx < 0; ++y)
      if (scene.grid[x][y].blocked && !scene.grid[x - 1][y].blocked) bx = x, by = y;
  ASSERT_GE(bx, 0);
  int fx, fy;
  freeRow(fx, fy);
  struct {
    const char* name;
    float x, y;
    bool otherPlaneOnTheCell;
  } cases[] = {
      {"in a clear cell: that cell", centreOf(fx) + 10, centreOf(fy) - 7, false},
      {"inside a block: a cell beside it", centreOf(bx), centreOf(by), false},
      {"another plane on the cell: a cell beside it", centreOf(fx + 1), centreOf(fy), true},
      {"far outside the city: an edge cell", -900, 4000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Plane& p = scene.planes[kPlane];
    placePlane(kPlane, c.x, c.y);
    const int other = kPlane + 1;
    placePlane(other, c.otherPlaneOnTheCell ? c.x : centreOf(20), centreOf(0));
    putPlaneBack(kPlane);
    const dReal* f = dBodyGetPosition(p.fuselageBody);
    const int cx = static_cast<int>(f[0] / kCellSize), cy = static_cast<int>(f[1] / kCellSize);
    ASSERT_TRUE(isGridCell(cx, cy));
    EXPECT_EQ(f[0], centreOf(cx));
    EXPECT_EQ(f[1], centreOf(cy));
    EXPECT_FALSE(scene.grid[cx][cy].blocked);
    const dReal* o = dBodyGetPosition(scene.planes[other].fuselageBody);
    EXPECT_GE(std::hypot(o[0] - f[0], o[1] - f[1]), 30.0f);
    EXPECT_FALSE(planeTouchesAnything(kPlane));
    EXPECT_TRUE(upright(kPlane));
    const float clampedX = std::fmin(std::fmax(c.x, 0.0f), kGridSize * kCellSize - 1.0f);
    const float clampedY = std::fmin(std::fmax(c.y, 0.0f), kGridSize * kCellSize - 1.0f);
    EXPECT_LE(std::fabs(f[0] - clampedX), 1.5f * kCellSize);
    EXPECT_LE(std::fabs(f[1] - clampedY), 1.5f * kCellSize);
  }
}

}  // namespace
