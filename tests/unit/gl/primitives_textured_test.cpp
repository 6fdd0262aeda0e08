// The textured build's primitives in a real Mesa context: texture coordinates and vertices
// captured in feedback mode, and the absence of colours.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "gl/build_flavour.h"
#include "gl_feedback.h"
#include "render/primitives.h"
#include "test_display.h"

namespace {

using testsupport::captureFeedback;
using testsupport::FeedbackVertex;

// The side of the square window, and also the divisor that turns captured window coordinates back
// into object points.
constexpr int kSize = 200;

struct Corner {
  float s, t;
  float x, y, z;
};

// One GL context serves the whole suite, so current colour, texture coordinate and projection
// carry over from test to test. Each test therefore sets the values it checks, and calls setExtent
// before capturing.
class TexturedPrimitivesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    context = new testsupport::GlTestContext(kSize, kSize);
    // Display list names belong to a context, so a name kept from an earlier one must not be
    // replayed in this one.
    view.sphereList = 0;
  }
  static void TearDownTestSuite() {
    delete context;
    context = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(context->ok());
    ASSERT_TRUE(kTextured) << "this file belongs in the textured test binary";
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Smooth shading keeps each vertex's own colour; flat shading would give a whole primitive the
    // colour of one vertex.
    glShadeModel(GL_SMOOTH);
  }
  // GL holds an error until it is read, so this one read reports an error raised anywhere in the
  // test.
  void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

  // Keeps the extent given to the projection, because expectCorners needs the same number to undo
  // it.
  void setExtent(float e) {
    extent = e;
    testsupport::setOrthoCube(kSize, e);
  }
  // Expects the quads' corners, in order, as (texture coordinate, object point).
  template <std::size_t N>
  void expectCorners(const std::vector<testsupport::FeedbackPrimitive>& primitives,
                     const Corner (&want)[N]) {
    std::vector<FeedbackVertex> got;
    for (const auto& p : primitives)
      got.insert(got.end(), p.vertices.begin(), p.vertices.end());
    // Guards the indexing below. A failure here leaves only this helper; the calling test goes on.
    ASSERT_EQ(got.size(), N);
    for (std::size_t k = 0; k < N; ++k) {
      const FeedbackVertex& v = got[k];
      // Exact comparison works because the wanted coordinates are 0 or 1, which a float holds
      // exactly.
      EXPECT_EQ(v.s, want[k].s) << "corner " << k;
      EXPECT_EQ(v.t, want[k].t) << "corner " << k;
      // Undoes the viewport and projection: at extent 10, window x 90 of 200 gives (0.45 * 2 - 1)
      // * 10 = -1. The tolerance grows with the extent, 0.01 here and 1.6 at 1600.
      EXPECT_NEAR((v.x / kSize * 2 - 1) * extent, want[k].x, 1e-3 * extent) << "corner " << k;
      EXPECT_NEAR((v.y / kSize * 2 - 1) * extent, want[k].y, 1e-3 * extent) << "corner " << k;
      // Window depth grows away from the viewer, hence the opposite sign: depth 0.35 at extent 10
      // gives (1 - 0.7) * 10 = 3.
      EXPECT_NEAR((1 - 2 * v.z) * extent, want[k].z, 1e-3 * extent) << "corner " << k;
    }
  }

  static testsupport::GlTestContext* context;
  float extent = 10;
};
testsupport::GlTestContext* TexturedPrimitivesTest::context = nullptr;

// Only for values of at most four floats, since glGetFloatv writes straight into the array.
std::array<float, 4> current(GLenum what) {
  std::array<float, 4> v{};
  glGetFloatv(what, v.data());
  return v;
}

bool sameVertex(const FeedbackVertex& a, const FeedbackVertex& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Quads as drawn. Mesa's feedback splits quad (0, 1, 2, 3) into triangles (0, 1, 3) and
// (1, 2, 3); such pairs are joined again. Anything else gives an empty result.
std::vector<testsupport::FeedbackPrimitive> asQuads(
    const std::vector<testsupport::FeedbackPrimitive>& primitives) {
  std::vector<testsupport::FeedbackPrimitive> quads;
  for (std::size_t i = 0; i < primitives.size(); ++i) {
    const auto& a = primitives[i].vertices;
    if (a.size() == 4) {
      quads.push_back(primitives[i]);
      continue;
    }
    // An empty result makes the callers' size checks fail, so an unpaired triangle can't pass
    // unnoticed.
    if (a.size() != 3 || i + 1 >= primitives.size()) return {};
    const auto& b = primitives[++i].vertices;
    if (b.size() != 3 || !sameVertex(a[1], b[0]) || !sameVertex(a[2], b[2])) return {};
    // With a = (0, 1, 3) and b = (1, 2, 3), this picks 0, 1, 2, 3, the order in which the quad was
    // sent.
    quads.push_back({GL_POLYGON_TOKEN, {a[0], a[1], b[1], a[2]}});
  }
  return quads;
}

TEST_F(TexturedPrimitivesTest, TexturedBoxGivesEachFaceOneWholeCopyAndSetsNoColour) {
  setExtent(10);
  const dReal sides[3] = {2, 4, 6};
  glColor3f(0.25f, 0.5f, 0.75f);
  // No corner uses 0.3 or 0.7, so a vertex sent without its own coordinate would show.
  glTexCoord2f(0.3f, 0.7f);
  const auto primitives = asQuads(captureFeedback([&] { drawTexturedBox(sides); }, true));
  ASSERT_EQ(primitives.size(), 6u) << "expected six whole quads";
  // One row per face, in the order +z, -z, +y, -y, +x, -x, with corners at half the sides: 1, 2
  // and 3.
  const Corner want[24] = {
      {0, 0, -1, -2, 3},  {1, 0, 1, -2, 3},   {1, 1, 1, 2, 3},    {0, 1, -1, 2, 3},
      {1, 0, -1, -2, -3}, {1, 1, -1, 2, -3},  {0, 1, 1, 2, -3},   {0, 0, 1, -2, -3},
      {0, 1, -1, 2, -3},  {0, 0, -1, 2, 3},   {1, 0, 1, 2, 3},    {1, 1, 1, 2, -3},
      {1, 1, -1, -2, -3}, {0, 1, 1, -2, -3},  {0, 0, 1, -2, 3},   {1, 0, -1, -2, 3},
      {1, 0, 1, -2, -3},  {1, 1, 1, 2, -3},   {0, 1, 1, 2, 3},    {0, 0, 1, -2, 3},
      {0, 0, -1, -2, -3}, {1, 0, -1, -2, 3},  {1, 1, -1, 2, 3},   {0, 1, -1, 2, -3},
  };
  expectCorners(primitives, want);
  for (const auto& p : primitives)
    for (const FeedbackVertex& v : p.vertices) {
      EXPECT_FLOAT_EQ(v.r, 0.25f);
      EXPECT_FLOAT_EQ(v.b, 0.75f);
    }
  EXPECT_EQ(current(GL_CURRENT_COLOR), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1}));
  // The last corner's (0, 1) stays current; glTexCoord2f fills in 0 and 1 for the other two.
  EXPECT_EQ(current(GL_CURRENT_TEXTURE_COORDS), (std::array<float, 4>{0, 1, 0, 1}));

  // drawBoxAt takes the textured box in this build: quads, not the coloured strip.
  const dReal position[3] = {0, 0, 0};
  dMatrix3 identity;
  dRSetIdentity(identity);
  const auto atPose = captureFeedback([&] { drawBoxAt(position, identity, sides); }, true);
  EXPECT_EQ(current(GL_CURRENT_COLOR), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1}));
  EXPECT_EQ(asQuads(atPose).size(), 6u);
}

TEST_F(TexturedPrimitivesTest, GroundQuadStretchesOneCopyOverTheSquare) {
  // Wider than the square's 1500, as feedback returns clipped vertices and a cut corner would not
  // match.
  setExtent(1600);
  glTexCoord2f(0.5f, 0.5f);
  const auto primitives = asQuads(captureFeedback([] { drawGroundQuad(); }, true));
  ASSERT_EQ(primitives.size(), 1u);
  const Corner want[4] = {{0, 0, -1500, -1500, 0},
                          {1, 0, 1500, -1500, 0},
                          {1, 1, 1500, 1500, 0},
                          {0, 1, -1500, 1500, 0}};
  expectCorners(primitives, want);
  EXPECT_EQ(current(GL_CURRENT_TEXTURE_COORDS), (std::array<float, 4>{0, 1, 0, 1}));
}

TEST_F(TexturedPrimitivesTest, SphereListHoldsNoColourOrTextureCoordinate) {
  setExtent(2);
  // Set outside the sphere's list: a colour or coordinate recorded in it would replace these on
  // replay.
  glColor3f(0.25f, 0.5f, 0.75f);
  glTexCoord2f(0.125f, 0.625f);
  const auto primitives = captureFeedback([] { drawUnitSphere(); }, true);
  ASSERT_EQ(primitives.size(), 80u);
  for (const auto& p : primitives)
    for (const FeedbackVertex& v : p.vertices) {
      // A fatal check stops at the first wrong vertex instead of repeating the failure for the
      // whole sphere.
      ASSERT_FLOAT_EQ(v.r, 0.25f);
      ASSERT_FLOAT_EQ(v.g, 0.5f);
      ASSERT_FLOAT_EQ(v.s, 0.125f);
      ASSERT_FLOAT_EQ(v.t, 0.625f);
    }
  EXPECT_EQ(current(GL_CURRENT_COLOR), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1}));
}

}  // namespace
