// The autopilot with a real plane in a real world, one call at a time: each state transition,
// the steering and thrust it leaves on the spheres, the alignment windows, and planning from the
// fuselage's cell (clamped into the grid when the plane has drifted past the city's edge).
#include "navigation/autopilot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "navigation/path_planner.h"
#include "physics/flight_control.h"
#include "physics/scene.h"
#include "route_check.h"
#include "scene_fixture.h"
#include "shell/keyboard_controls.h"

namespace {

constexpr int kPlane = 3;
constexpr float kSpeed = 10;             // speedFactor in these tests
constexpr float kSteer = 0.3f * kSpeed;  // one steering or re-centring force
constexpr double kPi = 3.14159265358979323846;

// Turns the fuselage so that its nose points at the given angle (radians, counter-clockwise from
// +x seen from above) and puts it at (x, y). Right angles are set exactly.
void poseFuselage(dBodyID fuselage, float x, float y, double nose) {
  dBodySetPosition(fuselage, x, y, 10.75f);
  float c = static_cast<float>(std::cos(nose)), s = static_cast<float>(std::sin(nose));
  if (nose == 0) c = 1, s = 0;
  if (nose == kPi / 2) c = 0, s = 1;
  const dMatrix3 r = {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0};
  dBodySetRotation(fuselage, r);
}

class AutopilotTest : public scenefixture::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    flight.speedFactor = static_cast<int>(kSpeed);
    scene.planes[kPlane].autopilotOn = true;
  }

  // Runs one step for the test plane and returns the forces it left on the spheres.
  static scenefixture::PlaneForces step() {
    scenefixture::clearForces();
    runAutopilot(kPlane);
    return scenefixture::forcesOn(kPlane);
  }
  static bool thrusted(const scenefixture::PlaneForces& f) {
    return f.tail[0] == kSpeed && f.leftTip[0] == kSpeed && f.rightTip[0] == kSpeed;
  }
  static bool still(const scenefixture::PlaneForces& f) { return !f.any(); }
};

TEST(HeadingDegreesTest, CompassOfTheGrid) {
  // The factor is 180 / 3.14159, so a quarter turn is 90.000076 degrees, not 90.
  struct {
    float dx, dy;
    double heading;
  } cases[] = {{0, 1, 180.0}, {1, 0, 270.0000760}, {0, -1, 360.0001520}, {-1, 0, 89.9999240},
               {1, 1, 225.0000380}, {-1, -1, 44.9998860}};
  for (const auto& c : cases)
    EXPECT_NEAR(headingDegrees(c.dx, c.dy), c.heading, 2e-7) << c.dx << "," << c.dy;
}

// The target cell (4, 3) has its centre at (225, 175); the plane's nose points along +x and the
// target lies `clockwise` degrees clockwise of the nose, `distance` away.
struct StepCase {
  const char* name;
  int state, sensed;
  double clockwise;
  float distance;
  int pathIndex;
  // after the call
  int stateAfter, sensedAfter, pathIndexAfter;
  float tailY, tipY;  // side forces: steering on the tail, re-centring on tail and tips
  bool thrust;
};

TEST_F(AutopilotTest, OneStepPerState) {
  const StepCase cases[] = {
      {"follow, 9 clockwise: right, aligned, thrust", 0, 0, 9, 100, 2, 0, 0, 2, kSteer, 0, true},
      {"follow, 355 (5 counter-clockwise): left, no thrust", 0, 0, 355, 100, 2, 0, 0, 2, -kSteer, 0, false},
      {"follow, 90: right, no thrust", 0, 0, 90, 100, 2, 0, 0, 2, kSteer, 0, false},
      {"follow, 200: left", 0, 0, 200, 100, 2, 0, 0, 2, -kSteer, 0, false},
      {"follow, within 50: next route cell", 0, 0, 9, 40, 2, 0, 0, 1, kSteer, 0, true},
      {"follow, within 50: on to the destination", 0, 0, 9, 40, 1, 0, 0, 0, kSteer, 0, true},
      {"follow, within 50 of the destination: plan anew", 0, 0, 9, 40, 0, 1, 0, 0, kSteer, 0, true},
      {"follow, block touched: re-centre, the step still steers", 0, 1, 9, 100, 2, 2, 0, 2, kSteer, 0, true},
      {"follow, block touched within 50 of the destination: plan anew", 0, 1, 9, 40, 0, 1, 0, 0, kSteer, 0,
       true},
      {"re-centre, 9: turns right, no thrust", 2, 0, 9, 20, 2, 2, 0, 2, kSteer, -kSteer, false},
      {"re-centre, 3: aligned, thrust", 2, 0, 3, 20, 2, 2, 0, 2, kSteer, -kSteer, true},
      {"re-centre, 300: turns left", 2, 0, 300, 20, 2, 2, 0, 2, -kSteer, kSteer, false},
      {"re-centre, touched again: noticed only when following", 2, 1, 9, 20, 2, 2, 1, 2, kSteer, -kSteer,
       false},
      // Within 5 of the centre: following resumes in the same call, toward the same cell, which
      // is within 50, so the route moves on; the follow step adds its own right turn on the tail.
      {"re-centre done: follows in the same call", 2, 0, 9, 3, 2, 0, 0, 1, 2 * kSteer, -kSteer, true},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    Plane& p = scene.planes[kPlane];
    p.PlaneState = c.state;
    p.sensed = c.sensed;
    p.headingAligned = !c.thrust;  // must be worked out afresh
    p.PFpathLength = 3;
    for (int i = 0; i <= 3; ++i) p.pathX[i] = 4, p.pathY[i] = 3;
    p.pathIndex = c.pathIndex;
    const double toTarget = -c.clockwise * kPi / 180;  // the nose points along +x (angle 0)
    poseFuselage(p.fuselageBody, 225 - c.distance * static_cast<float>(std::cos(toTarget)),
                 175 - c.distance * static_cast<float>(std::sin(toTarget)), 0);

    const scenefixture::PlaneForces f = step();
    EXPECT_EQ(p.PlaneState, c.stateAfter);
    EXPECT_EQ(p.sensed, c.sensedAfter);
    EXPECT_EQ(p.pathIndex, c.pathIndexAfter);
    EXPECT_FLOAT_EQ(f.tail[1], c.tailY);
    EXPECT_FLOAT_EQ(f.leftTip[1], c.tipY);
    EXPECT_FLOAT_EQ(f.rightTip[1], c.tipY);
    EXPECT_EQ(p.headingAligned, c.thrust);
    EXPECT_EQ(thrusted(f), c.thrust);
    if (!c.thrust) {
      EXPECT_EQ(f.tail[0], 0);
    }
  }
}

// A heading error of exactly 180 turns right, the next value above it turns left. The nose
// points along +y (heading exactly 180); the target lies almost straight behind, nudged along x
// until its heading rounds to exactly 360 (and then to the next value above).
TEST_F(AutopilotTest, ExactlyHalfATurnTurnsRight) {
  Plane& p = scene.planes[kPlane];
  const float tx = 225, ty = 75;  // cell (4, 1)
  float exact = 0, above = 0;
  for (float x = tx; x > tx - 0.01f && (exact == 0 || above == 0); x = std::nextafter(x, 0.0f)) {
    const float heading = static_cast<float>(headingDegrees(tx - x, ty - (ty + 100)));
    if (heading == 360.0f && exact == 0) exact = x;
    if (heading > 360.0f && above == 0) above = x;
  }
  ASSERT_NE(exact, 0) << "no position gives a heading of exactly 360";
  ASSERT_NE(above, 0);
  for (const auto& c : {std::pair<float, float>{exact, kSteer}, {above, -kSteer}}) {
    p.PlaneState = 0;
    p.sensed = 0;
    p.PFpathLength = 1;
    p.pathX[0] = p.pathX[1] = 4;
    p.pathY[0] = p.pathY[1] = 1;
    p.pathIndex = 0;
    poseFuselage(p.fuselageBody, c.first, ty + 100, kPi / 2);
    const scenefixture::PlaneForces f = step();
    EXPECT_FLOAT_EQ(f.tail[1], c.second) << "plane at x " << c.first;
    EXPECT_FALSE(p.headingAligned);
  }
}

// Planning: from the cell under the fuselage to a random cell of 0..23; the first target is the
// cell after the start, and the plane follows (and so steers) in the same call. The plane sits
// 20 below the centre of its cell (2, 3) with its nose along +x, so the start cell's centre lies
// to its left; plans are drawn until the first target lies to its right (below it), at least 50
// away, which tells the two apart.
TEST_F(AutopilotTest, PlansFromTheFuselagesCellAndFollowsAtOnce) {
  Plane& p = scene.planes[kPlane];
  const float px = 125, py = 155;
  poseFuselage(p.fuselageBody, px, py, 0);
  p.headingAligned = false;
  int checked = 0;
  for (int attempt = 0; attempt < 300 && checked < 3; ++attempt) {
    p.PlaneState = 1;
    const scenefixture::PlaneForces f = step();
    if (p.PlaneState == 1) {
      EXPECT_FALSE(f.any()) << "a failed plan neither steers nor thrusts";
      continue;
    }
    ASSERT_EQ(planner.pathFound, 1);
    const int n = p.PFpathLength;
    ASSERT_EQ(routecheck::routeProblem(kPlane, 2, 3, p.pathX[0], p.pathY[0]), "");
    const float dx = p.pathX[n - 1] * 50.0f + 25 - px, dy = p.pathY[n - 1] * 50.0f + 25 - py;
    if (dy >= 0 || std::sqrt(dx * dx + dy * dy) < 50) continue;
    ++checked;
    EXPECT_EQ(p.pathIndex, n - 1);
    EXPECT_EQ(p.PlaneState, 0);
    EXPECT_EQ(f.tail[1], kSteer) << "the follow step steers toward route entry " << n - 1;
  }
  EXPECT_EQ(checked, 3);
}

// A plane over a blocked cell cannot plan; it stays in state 1, and keeps the thrust of its
// last steering step.
TEST_F(AutopilotTest, FailedPlanKeepsTheLastAlignment) {
  int bx = -1, by = -1;
  for (int x = 0; x < kGridSize && bx < 0; ++x)
    for (int y = 0; y < kGridSize && bx < 0; ++y)
      if (scene.grid[x][y].blocked) bx = x, by = y;
  ASSERT_GE(bx, 0);
  Plane& p = scene.planes[kPlane];
  poseFuselage(p.fuselageBody, bx * 50.0f + 25, by * 50.0f + 25, 0);
  p.PFpathLength = 5;
  p.pathIndex = 2;
  for (bool aligned : {true, false}) {
    p.PlaneState = 1;
    p.headingAligned = aligned;
    const scenefixture::PlaneForces f = step();
    EXPECT_EQ(p.PlaneState, 1);
    EXPECT_EQ(planner.pathFound, 0);
    EXPECT_EQ(p.PFpathLength, 5);
    EXPECT_EQ(p.pathIndex, 2);
    EXPECT_EQ(f.tail[1], 0);
    EXPECT_EQ(thrusted(f), aligned);
  }
}

// A plane past the city's edge plans from the nearest edge cell; the search stays in the grid
// and the route leads back into the city.
TEST_F(AutopilotTest, StartCellIsClampedIntoTheGrid) {
  struct {
    float x, y;
    int cellX, cellY;
  } cases[] = {{-120, 1300, 0, 24}, {1250, -50, 24, 0}, {-49.9f, 610, 0, 12}, {1249.9f, 1249.9f, 24, 24},
               {-5000, -5000, 0, 0}, {1e9f, 30, 24, 0}};
  Plane& p = scene.planes[kPlane];
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    poseFuselage(p.fuselageBody, c.x, c.y, 0);
    p.PlaneState = 1;
    for (int calls = 0; p.PlaneState == 1 && calls < 50; ++calls) step();
    ASSERT_NE(p.PlaneState, 1);
    EXPECT_EQ(planner.pathStart.x, c.cellX);
    EXPECT_EQ(planner.pathStart.y, c.cellY);
    EXPECT_EQ(routecheck::routeProblem(kPlane, c.cellX, c.cellY, p.pathX[0], p.pathY[0]), "");
  }
}

TEST_F(AutopilotTest, DestinationsLieInZeroTo23) {
  Plane& p = scene.planes[kPlane];
  int plans = 0, highest = 0;
  for (int i = 0; i < 400; ++i) {
    poseFuselage(p.fuselageBody, 25.0f + 50 * (i % 25), 25.0f + 50 * (i * 7 % 5), 0);
    p.PlaneState = 1;
    step();
    if (p.PlaneState == 1) continue;
    ++plans;
    ASSERT_LE(p.pathX[0], 23);
    ASSERT_LE(p.pathY[0], 23);
    highest = std::max({highest, p.pathX[0], p.pathY[0]});
  }
  EXPECT_GT(plans, 300);
  EXPECT_EQ(highest, 23);
}

// Contact while the autopilot is off stays noted; the first follow step after switching the
// autopilot back on sends the plane to re-centre.
TEST_F(AutopilotTest, ContactWhileOffIsActedOnAtTheFirstFollowStep) {
  Plane& p = scene.planes[kPlane];
  for (Plane& other : scene.planes) other.autopilotOn = false;
  p.PlaneState = 0;
  keyDownActions(0x11);  // Ctrl: planes 1 to 10 on
  keyDownActions(0x11);  // and off again, which leaves them planning
  ASSERT_FALSE(p.autopilotOn);
  ASSERT_EQ(p.PlaneState, 1);
  poseFuselage(p.fuselageBody, 6 * 50 + 25, 2 * 50 + 25, 0);  // a cell centre: never within 50
  p.sensed = 1;                                               // touched a block meanwhile
  keyDownActions(0x11);
  ASSERT_TRUE(p.autopilotOn);
  for (int calls = 0; p.PlaneState == 1 && calls < 50; ++calls) {
    step();
    if (p.PlaneState == 1) {
      EXPECT_EQ(p.sensed, 1) << "planning alone must not clear the flag";
    }
  }
  EXPECT_EQ(p.PlaneState, 2);
  EXPECT_EQ(p.sensed, 0);
}

}  // namespace
