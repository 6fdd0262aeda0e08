// Drawing primitives in a real Mesa context: matrices read back from GL, and the vertices and
// colours GL received, captured in feedback mode.
#include "render/primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "gl_feedback.h"
#include "physics/scene.h"
#include "test_display.h"

namespace {

using testsupport::captureFeedback;
using testsupport::FeedbackPrimitive;
using testsupport::FeedbackVertex;

// Side of the square viewport in pixels. The context size, the projection setup and toObject all
// use it, so window coordinates run from 0 to 200 in every conversion.
constexpr int kSize = 200;

struct Point {
  float x, y, z;
};
struct Colour {
  float r, g, b;
};

// Feedback window coordinates back to object coordinates under glOrtho(-e, e, -e, e, -e, e)
// and an identity modelview.
Point toObject(const FeedbackVertex& v, float e) {
  // With e = 10, window x 100 maps to 0 and 200 to 10. Depth is flipped: 0 is the near plane,
  // which glOrtho's near of -e puts at object z = +e, and 1 is the far plane at -e.
  return {(v.x / kSize * 2.0f - 1.0f) * e, (v.y / kSize * 2.0f - 1.0f) * e, (1.0f - 2.0f * v.z) * e};
}

// A context whose projection is an orthographic cube of half-size extent, so that feedback
// window coordinates map back to object coordinates exactly.
class PrimitivesTest : public ::testing::Test {
 protected:
  // One context serves the whole suite, so GL state and display lists carry over from test to
  // test. SetUp has to put back whatever a test relies on.
  static void SetUpTestSuite() {
    context = new testsupport::GlTestContext(kSize, kSize);
    view.sphereList = 0;  // a list name from another context would mean nothing here
  }
  static void TearDownTestSuite() {
    delete context;
    context = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(context->ok());
    setExtent(10.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    // The scene is a global that tests write into. Zeroing it gives every plane a path length of
    // 0, so no route survives from an earlier test.
    std::memset(scene.planes, 0, sizeof scene.planes);
  }
  // An error flag raised anywhere in a test body stays set until it is read, so this catches bad
  // GL calls that the test itself never looks for.
  void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

  // Changes the projection and the member together, because objectPoint inverts the projection
  // using extent. Tests call it again to fit what they draw: feedback reports clipped primitives,
  // so geometry outside the cube would come back with other vertices or not at all.
  void setExtent(float e) {
    extent = e;
    testsupport::setOrthoCube(kSize, e);
  }
  Point objectPoint(const FeedbackVertex& v) const { return toObject(v, extent); }

  static testsupport::GlTestContext* context;
  float extent = 10.0f;
};
testsupport::GlTestContext* PrimitivesTest::context = nullptr;

// GL_CURRENT_COLOR writes four floats, hence the array size. Tests read it after drawing to see
// which colour a function leaves behind.
std::array<float, 4> currentColour() {
  std::array<float, 4> c{};
  glGetFloatv(GL_CURRENT_COLOR, c.data());
  return c;
}

float lineWidth() {
  float w = 0;
  glGetFloatv(GL_LINE_WIDTH, &w);
  return w;
}

void expectColour(const std::array<float, 4>& c, Colour want) {
  EXPECT_NEAR(c[0], want.r, 1e-6);
  EXPECT_NEAR(c[1], want.g, 1e-6);
  EXPECT_NEAR(c[2], want.b, 1e-6);
}

// Compares each axis separately. A NaN coordinate makes its comparison false, so it counts as not
// near.
bool near(Point a, Point b, float tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
         std::fabs(a.z - b.z) <= tolerance;
}

// ---------------------------------------------------------------------------------------------
// pushPose

TEST_F(PrimitivesTest, PushPoseBuildsColumnMajorMatrixFromRowMajorRotation) {
  // NaN marks the fourth entry of each rotation row. If one leaked into the matrix, the
  // comparisons below would fail, since NaN equals nothing, itself included.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  dMatrix3 general;
  dRFromAxisAndAngle(general, 1, 2, 3, 0.7f);
  general[3] = general[7] = general[11] = nan;  // the padding column must be ignored
  struct Case {
    const char* name;
    std::array<dReal, 12> rotation;
    std::array<dReal, 3> position;
  };
  const Case cases[] = {
      {"identity", {1, 0, 0, nan, 0, 1, 0, nan, 0, 0, 1, nan}, {1, 2, 3}},
      {"quarter turn about z", {0, -1, 0, nan, 1, 0, 0, nan, 0, 0, 1, nan}, {0, 0, 0}},
      {"general", {}, {-4, 5.5f, 0.25f}},
  };
  // Each case is copied so that the "general" entry, whose rotation is left empty in the table,
  // can be filled from the matrix computed above.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    if (std::strcmp(c.name, "general") == 0) std::copy(general, general + 12, c.rotation.begin());
    glLoadIdentity();
    GLint depthBefore = 0, depthAfter = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
    pushPose(c.position.data(), c.rotation.data());
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    // pushPose pushes one matrix and leaves it on the stack; popping is up to the caller, which is
    // why a glPopMatrix follows each call here.
    EXPECT_EQ(depthAfter, depthBefore + 1);
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glPopMatrix();
    // The rotation is stored by rows of four and GL's matrix by columns of four. For the quarter
    // turn, rotation[4] = 1 (row 1, column 0) must turn up at m[1].
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col)
        EXPECT_FLOAT_EQ(m[col * 4 + row], c.rotation[static_cast<std::size_t>(row * 4 + col)])
            << "row " << row << " col " << col;
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(m[12 + k], c.position[static_cast<std::size_t>(k)]);
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[7], 0.0f);
    EXPECT_EQ(m[11], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
  }
  // The quarter turn's first column is (0, 1, 0, 0).
  glLoadIdentity();
  // Spelled out with literal numbers, so this check does not depend on the index arithmetic in the
  // loop above.
  const dReal quarter[12] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  const dReal origin[3] = {0, 0, 0};
  pushPose(origin, quarter);
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  glPopMatrix();
  EXPECT_EQ((std::array<float, 4>{m[0], m[1], m[2], m[3]}), (std::array<float, 4>{0, 1, 0, 0}));
}

// ---------------------------------------------------------------------------------------------
// Boxes

struct BoxVertex {
  Point p;
  Colour c;
};

// The strip and the two fans of a box of sides (2, 4, 6), with the colour each vertex carries.
const BoxVertex kStrip[10] = {
    {{-1, -2, -3}, {0, 0.5f, 0}},       {{-1, -2, 3}, {0, 0.5f, 0}},
    {{-1, 2, -3}, {0, 0.5f, 0}},        {{-1, 2, 3}, {0.11f, 0, 0.3f}},
    {{1, 2, -3}, {0.11f, 0, 0.3f}},     {{1, 2, 3}, {0.1f, 0.5f, 0.31f}},
    {{1, -2, -3}, {0.1f, 0.5f, 0.31f}}, {{1, -2, 3}, {0.1f, 0.5f, 0.31f}},
    {{-1, -2, -3}, {0, 0.11f, 0.81f}},  {{-1, -2, 3}, {0, 0.11f, 0.81f}},
};
// All four vertices lie at z = 3 and run counter-clockwise seen from +z. The colour changes after
// the second vertex, so each triangle mixes two colours.
const BoxVertex kTopFan[4] = {
    {{-1, -2, 3}, {0, 0.6f, 0.2f}},
    {{1, -2, 3}, {0, 0.6f, 0.2f}},
    {{1, 2, 3}, {0.6f, 0, 0.6f}},
    {{-1, 2, 3}, {0.6f, 0, 0.6f}},
};
// At z = -3 the order is reversed, which makes it counter-clockwise seen from below.
const BoxVertex kBottomFan[4] = {
    {{-1, -2, -3}, {0, 0.3f, 0.5f}},
    {{-1, 2, -3}, {0, 0.3f, 0.5f}},
    {{1, 2, -3}, {0.3f, 0.3f, 0}},
    {{1, -2, -3}, {0.3f, 0.3f, 0}},
};

// True when the feedback triangle holds exactly the three expected vertices, in any order
// (GL may rotate a strip's odd triangles to keep their winding).
bool sameTriangle(const FeedbackPrimitive& got, const std::array<BoxVertex, 3>& want, float extent) {
  if (got.vertices.size() != 3) return false;
  // Marks captured vertices that are already paired, so one vertex cannot satisfy two expected
  // ones. Winding is not compared.
  std::array<bool, 3> used{};
  for (const BoxVertex& w : want) {
    bool found = false;
    for (std::size_t k = 0; k < 3 && !found; ++k) {
      const FeedbackVertex& v = got.vertices[k];
      if (used[k] || !near(toObject(v, extent), w.p, 1e-3f)) continue;
      // Position and colour must match on the same vertex. The right three corners with their
      // colours swapped are rejected.
      if (std::fabs(v.r - w.c.r) > 2e-3f || std::fabs(v.g - w.c.g) > 2e-3f ||
          std::fabs(v.b - w.c.b) > 2e-3f)
        continue;
      used[k] = found = true;
    }
    if (!found) return false;
  }
  return true;
}

TEST_F(PrimitivesTest, ColouredBoxIsOneStripAndTwoFansWithTheirColours) {
  const dReal sides[3] = {2, 4, 6};
  const auto primitives = captureFeedback([&] { drawColouredBox(sides); });
  ASSERT_EQ(primitives.size(), 12u);  // 8 strip triangles, 2 + 2 fan triangles
  for (const auto& p : primitives) ASSERT_EQ(p.token, static_cast<GLenum>(GL_POLYGON_TOKEN));

  // Strip triangle k uses vertices k, k + 1 and k + 2, so ten vertices give eight triangles and
  // the last one uses entries 7, 8 and 9.
  for (int k = 0; k < 8; ++k)
    EXPECT_TRUE(sameTriangle(primitives[static_cast<std::size_t>(k)],
                             {kStrip[k], kStrip[k + 1], kStrip[k + 2]}, extent))
        << "strip triangle " << k;
  // A fan shares its first vertex among its triangles. The indices also fix the drawing order:
  // strip at 0 to 7, top at 8 and 9, bottom at 10 and 11.
  for (int k = 0; k < 2; ++k) {
    EXPECT_TRUE(sameTriangle(primitives[8 + static_cast<std::size_t>(k)],
                             {kTopFan[0], kTopFan[k + 1], kTopFan[k + 2]}, extent))
        << "top triangle " << k;
    EXPECT_TRUE(sameTriangle(primitives[10 + static_cast<std::size_t>(k)],
                             {kBottomFan[0], kBottomFan[k + 1], kBottomFan[k + 2]}, extent))
        << "bottom triangle " << k;
  }
  // The strip starts and ends on the x- face's near edge.
  EXPECT_TRUE(near(objectPoint(primitives[0].vertices[0]), {-1, -2, -3}, 1e-3f));
  // The bottom fan is drawn last, so its second colour and its downward normal remain current.
  expectColour(currentColour(), {0.3f, 0.3f, 0});
  float normal[3];
  glGetFloatv(GL_CURRENT_NORMAL, normal);
  EXPECT_EQ((std::array<float, 3>{normal[0], normal[1], normal[2]}),
            (std::array<float, 3>{0, 0, -1}));
}

TEST_F(PrimitivesTest, BoxAtPoseIsTheColouredBoxMovedAndLeavesMatrixAlone) {
  const dReal sides[3] = {2, 4, 6};
  const dReal position[3] = {3, -2, 1};
  dMatrix3 identity;
  dRSetIdentity(identity);
  float before[16], after[16];
  // Starting from a matrix that is not the identity shows that the pose is applied on top of the
  // caller's transform and that this transform is restored. In x, the first vertex lands at -1 + 3
  // + 0.5 = 2.5.
  glTranslatef(0.5f, 0, 0);
  glGetFloatv(GL_MODELVIEW_MATRIX, before);
  const auto primitives = captureFeedback([&] { drawBoxAt(position, identity, sides); });
  glGetFloatv(GL_MODELVIEW_MATRIX, after);
  EXPECT_EQ(0, std::memcmp(before, after, sizeof before));
  ASSERT_EQ(primitives.size(), 12u);
  // The strip's first vertex, (-1, -2, -3) of the box, lands at position + (0.5, 0, 0).
  EXPECT_TRUE(near(objectPoint(primitives[0].vertices[0]), {2.5f, -4, -2}, 1e-3f));
}

// ---------------------------------------------------------------------------------------------
// Spheres

TEST_F(PrimitivesTest, UnitSphereCompilesOnceAndCyclesFaceColours) {
  setExtent(2.0f);
  // SetUp does not reset the list name, so this holds only if nothing earlier in the suite has
  // drawn the sphere.
  ASSERT_EQ(view.sphereList, 0u);
  const auto first = captureFeedback([] { drawUnitSphere(); });
  const GLuint list = view.sphereList;
  ASSERT_NE(list, 0u);
  EXPECT_TRUE(glIsList(list));
  expectColour(currentColour(), {0, 1, 0});  // face 19's colour stays current

  ASSERT_EQ(first.size(), 80u);
  const Colour faceColours[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (std::size_t t = 0; t < first.size(); ++t) {
    ASSERT_EQ(first[t].vertices.size(), 3u);
    // Each of the 20 faces is split into 4 triangles, and the colour follows the face. Triangle 79
    // belongs to face 19, and 19 % 3 = 1 gives green, the colour left current.
    const Colour want = faceColours[(t / 4) % 3];
    for (const FeedbackVertex& v : first[t].vertices) {
      EXPECT_NEAR(v.r, want.r, 1e-6) << "triangle " << t;
      EXPECT_NEAR(v.g, want.g, 1e-6) << "triangle " << t;
      EXPECT_NEAR(v.b, want.b, 1e-6) << "triangle " << t;
      const Point p = objectPoint(v);
      EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1.0f, 1e-3f) << "triangle " << t;
    }
  }
  // Face 0 (vertices 0, 4, 1) is emitted from vertex 1 onward.
  EXPECT_TRUE(near(objectPoint(first[0].vertices[0]), {0.5257311f, 0, 0.8506508f}, 1e-3f));

  // Later calls replay the same list and make no other.
  glColor3f(0.5f, 0.5f, 0.5f);
  // The grey set just before must be overwritten by the replayed list, which shows that the
  // colours are recorded inside it.
  const auto second = captureFeedback([] { drawUnitSphere(); });
  EXPECT_EQ(view.sphereList, list);
  EXPECT_EQ(second.size(), 80u);
  expectColour(currentColour(), {0, 1, 0});
  // Relies on list names being handed out in sequence: a second list made by the sphere would have
  // taken list + 1 already.
  const GLuint next = glGenLists(1);
  EXPECT_EQ(next, list + 1) << "the sphere generated more than one list";
  glDeleteLists(next, 1);
}

TEST_F(PrimitivesTest, SphereAtPoseScalesToRadiusAndNormalisesOnlyMeanwhile) {
  setExtent(10.0f);
  // Flat shading is set first, so finding GL_SMOOTH afterwards shows that drawSphereAt switched
  // it.
  glShadeModel(GL_FLAT);
  const dReal position[3] = {1, 2, -3};
  dMatrix3 rotation;
  dRFromAxisAndAngle(rotation, 0, 1, 1, 1.1f);
  float before[16], after[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, before);
  const auto primitives = captureFeedback([&] { drawSphereAt(position, rotation, 2.5f); });
  glGetFloatv(GL_MODELVIEW_MATRIX, after);
  EXPECT_EQ(0, std::memcmp(before, after, sizeof before));
  EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
  GLint shade = 0;
  glGetIntegerv(GL_SHADE_MODEL, &shade);
  EXPECT_EQ(shade, GL_SMOOTH);
  ASSERT_EQ(primitives.size(), 80u);
  for (const auto& triangle : primitives)
    for (const FeedbackVertex& v : triangle.vertices) {
      const Point p = objectPoint(v);
      // Offsets from the centre (1, 2, -3). Distance alone checks centre and radius; it cannot
      // reveal the rotation.
      const float dx = p.x - 1, dy = p.y - 2, dz = p.z + 3;
      EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 2.5f, 2e-3f);
    }
}

TEST_F(PrimitivesTest, SubdivideFaceEmitsInputAtLevelZeroAndFourUnitTrianglesAtLevelOne) {
  setExtent(2.0f);
  const float p1[3] = {1, 0, 0}, p2[3] = {0, 1, 0}, p3[3] = {0, 0, 1};
  // subdivideFace emits only vertices, so the caller supplies the glBegin and glEnd around it.
  const auto flat = captureFeedback([&] {
    glBegin(GL_TRIANGLES);
    subdivideFace(p1, p2, p3, 0);
    glEnd();
  });
  ASSERT_EQ(flat.size(), 1u);
  ASSERT_EQ(flat[0].vertices.size(), 3u);
  const Point want[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(near(objectPoint(flat[0].vertices[k]), want[k], 1e-3f));
  float normal[3];
  glGetFloatv(GL_CURRENT_NORMAL, normal);  // each normal is its point; p3 was last
  EXPECT_EQ((std::array<float, 3>{normal[0], normal[1], normal[2]}),
            (std::array<float, 3>{0, 0, 1}));

  const auto split = captureFeedback([&] {
    glBegin(GL_TRIANGLES);
    subdivideFace(p1, p2, p3, 1);
    glEnd();
  });
  ASSERT_EQ(split.size(), 4u);
  // The midpoint of two perpendicular unit vectors, such as (0.5, 0.5, 0), has length sqrt(0.5),
  // about 0.707. Multiplying by h, about 1.414, pushes it back out to the unit sphere.
  const float h = static_cast<float>(1.0 / std::sqrt(0.5));
  const Point q1{0.5f * h, 0.5f * h, 0}, q2{0, 0.5f * h, 0.5f * h}, q3{0.5f * h, 0, 0.5f * h};
  // Three corner triangles with the middle one third. Both the order of triangles and the vertex
  // order within each are checked.
  const Point triangles[4][3] = {
      {want[0], q1, q3}, {q1, want[1], q2}, {q1, q2, q3}, {q3, q2, want[2]}};
  for (int t = 0; t < 4; ++t)
    for (int k = 0; k < 3; ++k)
      EXPECT_TRUE(near(objectPoint(split[t].vertices[k]), triangles[t][k], 1e-3f))
          << "triangle " << t << " vertex " << k;
}

// ---------------------------------------------------------------------------------------------
// Ground lines

TEST_F(PrimitivesTest, AxesAndGridLeaveTheirWidthAndColour) {
  // The grid reaches 2000 in x and y, so the cube must be larger to keep its lines from being
  // clipped.
  setExtent(2100.0f);
  const auto axes = captureFeedback([] { drawAxes(); });
  EXPECT_EQ(lineWidth(), 5.0f);
  expectColour(currentColour(), {0, 1, 0});
  ASSERT_EQ(testsupport::countLines(axes), 3u);
  // Blue belongs to y and green to z. Red and blue alone tell the three apart, so green is not
  // compared below.
  const Colour axisColours[3] = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
  const Point axisEnds[3] = {{1250, 0, 0}, {0, 1250, 0}, {0, 0, 1250}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(axes[k].vertices[0].r, axisColours[k].r, 1e-6);
    EXPECT_NEAR(axes[k].vertices[0].b, axisColours[k].b, 1e-6);
    EXPECT_TRUE(near(objectPoint(axes[k].vertices[1]), axisEnds[k], 0.5f)) << "axis " << k;
  }

  const auto grid = captureFeedback([] { drawGrid(); });
  EXPECT_EQ(lineWidth(), 1.0f);
  expectColour(currentColour(), {0.2f, 0.4f, 0.3f});
  // From -2000 to 2000 in steps of 50 there are 81 positions, each with two lines.
  ASSERT_EQ(testsupport::countLines(grid), 162u);
  ASSERT_EQ(grid.size(), 162u);
  // Pairs of lines at v = -2000, -1950, ..., 2000: one along x at y = v, one along y at x = v.
  for (std::size_t k = 0; k < 81; ++k) {
    const float v = -2000.0f + 50.0f * static_cast<float>(k);
    EXPECT_TRUE(near(objectPoint(grid[2 * k].vertices[0]), {-2000, v, 0}, 0.5f)) << v;
    EXPECT_TRUE(near(objectPoint(grid[2 * k + 1].vertices[1]), {v, 2000, 0}, 0.5f)) << v;
  }
}

TEST_F(PrimitivesTest, RoutesDrawEveryStoredSegmentFromStartToDestination) {
  setExtent(1300.0f);
  // A width the routes do not use, so the 2 read back later must have been set by drawRoutes.
  glLineWidth(7.0f);
  // Plane 2: length 1, one segment from entry 1 to entry 0. Plane 5: length 3.
  // Plane 0 keeps length 0 and plane 7 a negative length: both draw nothing.
  scene.planes[2].PFpathLength = 1;
  scene.planes[2].pathX[1] = 3, scene.planes[2].pathY[1] = 4;
  scene.planes[2].pathX[0] = 4, scene.planes[2].pathY[0] = 4;
  // A path of length n uses n + 1 entries stored backwards: entry n is the start and entry 0 the
  // destination.
  scene.planes[5].PFpathLength = 3;
  const int route[4][2] = {{10, 10}, {10, 11}, {11, 12}, {24, 0}};  // entry 0 .. 3
  for (int i = 0; i < 4; ++i) scene.planes[5].pathX[i] = route[i][0], scene.planes[5].pathY[i] = route[i][1];
  scene.planes[7].PFpathLength = -4;
  scene.planes[7].pathX[0] = 20;

  const auto lines = captureFeedback([] { drawRoutes(); });
  EXPECT_EQ(lineWidth(), 2.0f);
  ASSERT_EQ(lines.size(), 4u);
  // Cells are 50 units wide and routes join their centres: cell (3, 4) gives (175, 225). The
  // largest coordinate here, 24 * 50 + 25 = 1225, still fits the extent of 1300.
  const auto centre = [](int x, int y) {
    return Point{50.0f * x + 25.0f, 50.0f * y + 25.0f, 0.0f};
  };
  EXPECT_TRUE(near(objectPoint(lines[0].vertices[0]), centre(3, 4), 0.5f));
  EXPECT_TRUE(near(objectPoint(lines[0].vertices[1]), centre(4, 4), 0.5f));
  // For k = 0 the line runs from entry 3, cell (24, 0), to entry 2, cell (11, 12). Index 0 of
  // lines is plane 2's segment, hence the offset of 1.
  for (int k = 0; k < 3; ++k) {  // entries 3->2, 2->1, 1->0
    const int from = 3 - k;
    EXPECT_TRUE(near(objectPoint(lines[1 + k].vertices[0]), centre(route[from][0], route[from][1]), 0.5f));
    EXPECT_TRUE(near(objectPoint(lines[1 + k].vertices[1]), centre(route[from - 1][0], route[from - 1][1]), 0.5f));
  }
  for (const auto& line : lines) {
    EXPECT_NEAR(line.vertices[0].r, 0.6f, 1e-6);
    EXPECT_NEAR(line.vertices[0].g, 1.0f, 1e-6);
    EXPECT_NEAR(line.vertices[0].b, 0.2f, 1e-6);
  }
  expectColour(currentColour(), {0.6f, 1, 0.2f});

  // With no route anywhere nothing is drawn, and the width is still set.
  std::memset(scene.planes, 0, sizeof scene.planes);
  glLineWidth(7.0f);
  EXPECT_TRUE(captureFeedback([] { drawRoutes(); }).empty());
  EXPECT_EQ(lineWidth(), 2.0f);
}

}  // namespace
