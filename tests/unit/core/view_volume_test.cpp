#include "render/view_volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A 90-degree frustum looking down -z, near 1 and far 100 (glFrustum(-1, 1, -1, 1, 1, 100)),
// under a modelview that moves the world 5 along x: eye = world + (5, 0, 0).
constexpr float kProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0f / 99, -1,
                                   0, 0, -200.0f / 99, 0};
constexpr float kModelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};

TEST(ViewVolumeTest, RulesOutOnlyBallsWhollyBeyondAPlaneByMoreThanTheMargin) {
  const ViewVolume volume = ViewVolume::fromMatrices(kProjection, kModelview);
  const float sqrt2 = std::sqrt(2.0f);
  struct Case {
    const char* name;
    float eyeX, eyeY, eyeZ;  // the centre in eye space; the world's x is 5 less
    float radius;
    bool mayShow;
  };
  const Case cases[] = {
      {"in the middle", 0, 0, -10, 1, true},
      {"behind the eye", 0, 0, 5, 1, false},
      {"beyond the far plane", 0, 0, -150, 10, false},
      {"far out to the left", -30, 0, -10, 5, false},
      {"out to the left but reaching in", -14, 0, -10, 5, true},
      {"above, reaching in", 0, 13, -10, 5, true},
      {"out below", 0, -25, -10, 5, false},
      // The left plane x >= z at z = -10: a centre that far out, at distance d from it.
      {"beyond by a little less than the margin", -10 - sqrt2 * 2.5f, 0, -10, 2, true},
      {"beyond by more than the margin", -10 - sqrt2 * 3.5f, 0, -10, 2, false},
      {"across the near plane", 0, 0, -0.5f, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const dReal centre[3] = {c.eyeX - 5, c.eyeY, c.eyeZ};
    EXPECT_EQ(volume.mayShow(centre, c.radius), c.mayShow);
  }
}

TEST(ViewVolumeTest, RulesOutBoxesByTheirOwnExtentNotTheBallAroundThem) {
  const ViewVolume volume = ViewVolume::fromMatrices(kProjection, kModelview);
  const float sqrt2 = std::sqrt(2.0f);
  // The engine's rotations: rows of 4, the columns are the box's axes in the world.
  const dReal upright[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  const dReal longSideAcross[12] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0};  // its y along x
  // The left plane x >= z: a cube of side 2 reaches sqrt(2) toward it.
  const float cubeReach = sqrt2 * 1.001f;
  struct Case {
    const char* name;
    float eyeX, eyeZ;
    dReal sides[3];
    const dReal* rotation;
    bool mayShow;
  };
  const Case cases[] = {
      {"in the middle", 0, -10, {2, 2, 2}, upright, true},
      // 2.8 beyond the left plane: its ball (radius 30) would reach in, the box does not.
      {"a tall box out to the left", -14, -10, {2, 60, 2}, upright, false},
      {"the same box lying across, reaching in", -14, -10, {2, 60, 2}, longSideAcross, true},
      {"a cube beyond by a little less than the margin", -10 - sqrt2 * (cubeReach + 0.9f), -10,
       {2, 2, 2}, upright, true},
      {"a cube beyond by more than the margin", -10 - sqrt2 * (cubeReach + 1.1f), -10,
       {2, 2, 2}, upright, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const dReal centre[3] = {c.eyeX - 5, 0, c.eyeZ};
    EXPECT_EQ(volume.mayShowBox(centre, c.rotation, c.sides), c.mayShow);
    // What the box test keeps, the ball around the box keeps too: it is only ever tighter.
    const double halfDiagonal = 0.5 * std::sqrt(c.sides[0] * c.sides[0] +
                                                c.sides[1] * c.sides[1] + c.sides[2] * c.sides[2]);
    if (c.mayShow) {
      EXPECT_TRUE(volume.mayShow(centre, halfDiagonal));
    }
  }
}

TEST(ViewVolumeTest, NeverRulesOutWhatItCantJudge) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const dReal lost[3] = {nan, 0, -10};
  EXPECT_TRUE(ViewVolume::fromMatrices(kProjection, kModelview).mayShow(lost, 1));
  const dReal upright[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  const dReal sides[3] = {2, 2, 2};
  EXPECT_TRUE(ViewVolume::fromMatrices(kProjection, kModelview).mayShowBox(lost, upright, sides));
  const dReal farLeft[3] = {-100, 0, -10};
  const dReal lostRotation[12] = {nan, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  EXPECT_TRUE(
      ViewVolume::fromMatrices(kProjection, kModelview).mayShowBox(farLeft, lostRotation, sides));
  // A projection of zeros gives planes without normals.
  constexpr float kZeros[16] = {};
  const dReal anywhere[3] = {1e6f, -1e6f, 1e6f};
  EXPECT_TRUE(ViewVolume::fromMatrices(kZeros, kModelview).mayShow(anywhere, 1));
}

}  // namespace
