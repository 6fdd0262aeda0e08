// The scene renderer over the real city in a real Mesa context: what a frame draws and in what
// order (feedback mode), the cameras (the modelview matrix read back), and the overlay lines
// (pixels read back).
#include "render/scene_renderer.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap_font_reference.h"
#include "gl/gl_window.h"
#include "gl/overlay_font.h"
#include "gl_feedback.h"
#include "overlay_lines.h"
#include "navigation/autopilot.h"
#include "physics/flight_control.h"
#include "physics/random.h"
#include "physics/scene.h"
#include "physics/simulation_step.h"
#include "render/primitives.h"
#include "settings/settings.h"
#include "test_display.h"

namespace {

using testsupport::FeedbackPrimitive;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// What the overlay's first line is given to show: no sleep, no rate yet, the stored settings.
OverlayReadings shown;

class SceneRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context = std::make_unique<testsupport::GlTestContext>(width, height);
    ASSERT_TRUE(context->ok());
    view.sphereList = 0;  // each test has a fresh context
    initRenderState("");
    resizeViewport(width, height);
    pinRandomSeed(12345);
    buildScene(settings.sGravity);
    unpinRandomSeed();
    buildOverlayFont();
    shown = {0, 0, settings.sGravity, settings.boxMass};
    view.cameraMode = 1;
  }
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    deleteOverlayFont();
    destroyWorld();
    view.cameraMode = 1;
  }

  // What the frame's GL start leaves for the renderer: cleared buffers, translation by (0, 0, -1).
  static void startFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -1);
  }
  std::vector<std::uint8_t> drawFrame() {
    startFrame();
    EXPECT_TRUE(renderFrame(shown));
    return context->readBackBuffer();
  }

  int width = kWidth, height = kHeight;
  std::unique_ptr<testsupport::GlTestContext> context;
};

// A window as wide as the test screen, so that whole overlay lines fit.
class WideSceneRendererTest : public SceneRendererTest {
 protected:
  WideSceneRendererTest() { width = 640, height = 100; }
};

std::array<float, 4> currentColour() {
  std::array<float, 4> c{};
  glGetFloatv(GL_CURRENT_COLOR, c.data());
  return c;
}

// Pixels that differ between two frames: the overlay, when the frames differ only by it.
struct Mask {
  std::vector<bool> lit;
  int count = 0, maxX = -1, maxY = -1;
};
Mask difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width) {
  Mask mask;
  mask.lit.resize(a.size() / 3);
  for (std::size_t i = 0; i < mask.lit.size(); ++i) {
    if (std::memcmp(&a[i * 3], &b[i * 3], 3) == 0) continue;
    mask.lit[i] = true;
    ++mask.count;
    mask.maxX = std::max(mask.maxX, static_cast<int>(i % static_cast<std::size_t>(width)));
    mask.maxY = std::max(mask.maxY, static_cast<int>(i / static_cast<std::size_t>(width)));
  }
  return mask;
}

// ---------------------------------------------------------------------------------------------
// Overlay

TEST_F(SceneRendererTest, OverlayIsWhiteOnTheFirstFrameThenTakesTheLastBoxColour) {
  const auto firstFrame = drawFrame();  // the context's initial colour, white
  deleteOverlayFont();
  glColor4f(1, 1, 1, 1);
  const auto noOverlay = drawFrame();
  buildOverlayFont();
  const auto laterFrame = drawFrame();  // inherits what the frame without overlay left

  const Mask first = difference(firstFrame, noOverlay, kWidth);
  const Mask later = difference(laterFrame, noOverlay, kWidth);
  ASSERT_GT(first.count, 200);
  EXPECT_EQ(first.lit, later.lit) << "the same text in the same place";
  // In the lower left: below a quarter of the height, from near the left edge.
  EXPECT_LT(first.maxY, kHeight / 4);
  for (std::size_t i = 0; i < first.lit.size(); ++i) {
    if (!first.lit[i]) continue;
    const std::uint8_t* white = &firstFrame[i * 3];
    const std::uint8_t* olive = &laterFrame[i * 3];
    ASSERT_TRUE(white[0] == 255 && white[1] == 255 && white[2] == 255) << "pixel " << i;
    ASSERT_TRUE(olive[0] >= 76 && olive[0] <= 77 && olive[1] == olive[0] && olive[2] == 0)
        << "pixel " << i << ": " << int(olive[0]) << "," << int(olive[1]) << "," << int(olive[2]);
  }
  const auto colour = currentColour();
  EXPECT_FLOAT_EQ(colour[0], 0.3f);
  EXPECT_FLOAT_EQ(colour[1], 0.3f);
  EXPECT_FLOAT_EQ(colour[2], 0.0f);
  float width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 2.0f);  // the routes' width, set last
}

TEST_F(WideSceneRendererTest, OverlayPrintsTheThreeLinesInTheirFormats) {
  shown.sleepTime = 20;
  shown.fpsNow = 31.5f;
  scene.planes[1].sensed = 1;
  // A projection that keeps only what lies within 2 units of the eye, with x = -0.45 near the
  // left edge and the three lines well apart: the picture holds the overlay alone.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-0.46, 0.54, -0.40, -0.30, 0.5, 2.0);
  glMatrixMode(GL_MODELVIEW);
  const auto frame = drawFrame();

  const auto lines = testsupport::overlayLines(shown);
  EXPECT_NE(lines[0].text.find("Sensing0[0],Sensing1[1]"), std::string::npos);
  startFrame();
  glColor3f(1, 1, 1);
  for (const auto& line : lines) {
    glRasterPos2f(-0.45f, line.row);
    printOverlay("%s", line.text.c_str());
  }
  const auto expected = context->readBackBuffer();
  const Mask lit = difference(frame, std::vector<std::uint8_t>(frame.size(), 0), width);
  EXPECT_GT(lit.count, 1500);
  EXPECT_LT(lit.maxX, width - 8) << "a line runs off the window; the comparison would miss its end";
  EXPECT_TRUE(frame == expected) << "the frame's overlay differs from the expected lines";

}

// The current values a frame leaves for the next one's overlay and first boxes.
struct CurrentValues {
  std::array<float, 4> colour{}, normal{}, texCoord{};
  bool operator==(const CurrentValues& o) const {
    return colour == o.colour && normal == o.normal && texCoord == o.texCoord;
  }
};
CurrentValues currentValues() {
  CurrentValues v;
  glGetFloatv(GL_CURRENT_COLOR, v.colour.data());
  glGetFloatv(GL_CURRENT_NORMAL, v.normal.data());
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, v.texCoord.data());
  return v;
}
void setCurrentValues(const CurrentValues& v) {
  glColor4fv(v.colour.data());
  glNormal3fv(v.normal.data());
  glTexCoord4fv(v.texCoord.data());
}

// Frames come out as they used to be drawn, with the overlay printed by glBitmap and every box
// and sphere sent: over a flight from a fixed seed with the autopilots on, through every
// camera mode, colour and depth equal byte for byte, and so do the current values each frame
// leaves for the next. The flight is long enough for the camera to leave objects out.
TEST_F(SceneRendererTest, FramesEqualThoseDrawnAsTheyUsedToBe) {
  const testsupport::BitmapFontReference reference;
  const auto readColourAndDepth = [this] {
    std::vector<std::uint32_t> depth(static_cast<std::size_t>(width * height));
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depth.data());
    return std::make_pair(context->readBackBuffer(), depth);
  };
  for (int k = 1; k < kPlaneCount; ++k) scene.planes[k].autopilotOn = true;
  int framesSkipping = 0;
  for (int frame = 0; frame < 60; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    view.cameraMode = 1 + frame % 5;
    shown.fpsNow = 30.0f + static_cast<float>(frame) * 1.37f;
    const CurrentValues before = currentValues();

    startFrame();
    testsupport::renderFrameWithGlyphBitmaps(reference, shown);
    const auto expected = readColourAndDepth();
    const CurrentValues expectedAfter = currentValues();

    setCurrentValues(before);
    drawFrame();
    const auto actual = readColourAndDepth();
    EXPECT_TRUE(actual.first == expected.first) << "colour differs";
    EXPECT_TRUE(actual.second == expected.second) << "depth differs";
    EXPECT_TRUE(currentValues() == expectedAfter) << "the values left for the next frame differ";
    if (view.unseenSkipped > 0) ++framesSkipping;
    runAutopilots();
    simulationStep();
  }
  EXPECT_GT(framesSkipping, 30);
  for (int k = 1; k < kPlaneCount; ++k) scene.planes[k].autopilotOn = false;
}

TEST_F(SceneRendererTest, NoOverlayWhenTheViewIsNarrowerThanAboutOnePointOhEightSix) {
  struct Case {
    int width, height;
    bool drawn;
  };
  const Case cases[] = {{200, 200, false}, {216, 200, false}, {219, 200, true}, {320, 200, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    resizeViewport(c.width, c.height);
    const auto primitives = testsupport::captureFeedback([] {
      startFrame();
      renderFrame(shown);
    });
    // The overlay's glyph quads come before the ground lines.
    EXPECT_EQ(!primitives.empty() && primitives[0].token == GL_POLYGON_TOKEN, c.drawn);
  }
}

// ---------------------------------------------------------------------------------------------
// Cameras

struct Vec {
  double x, y, z;
};

// The eye and the viewing direction of the camera part of the modelview matrix, which is
// the frame's translation by (0, 0, -1) times the look-at matrix.
void readCamera(Vec& eye, Vec& forward, Vec& up) {
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  m[14] += 1.0f;  // undo the translation by (0, 0, -1)
  const double t[3] = {m[12], m[13], m[14]};
  double e[3];
  for (int j = 0; j < 3; ++j)
    e[j] = -(m[j * 4 + 0] * t[0] + m[j * 4 + 1] * t[1] + m[j * 4 + 2] * t[2]);
  eye = {e[0], e[1], e[2]};
  forward = {-m[2], -m[6], -m[10]};
  up = {m[1], m[5], m[9]};
}

TEST_F(SceneRendererTest, EachCameraModeLooksAtTheFuselageFromItsEyePoint) {
  // Turn and tilt plane 0's fuselage so that its own axes differ from the world's.
  dMatrix3 tilt;
  dRFromEulerAngles(tilt, 0.2f, -0.3f, 0.8f);
  dBodySetRotation(scene.planes[0].fuselageBody, tilt);
  dBodySetPosition(scene.planes[0].fuselageBody, 40, 60, 30);
  const dReal* f = dBodyGetPosition(scene.planes[0].fuselageBody);

  const auto relative = [](dReal x, dReal y, dReal z) {
    dVector3 p;
    dBodyGetRelPointPos(scene.planes[0].fuselageBody, x, y, z, p);
    return Vec{p[0], p[1], p[2]};
  };
  Vec behind = relative(-30, 0, 10), side = relative(0, -30, 3), far = relative(-200, 0, 10);
  const Vec eyes[5] = {behind, side, {625, 625, 1000}, {far.x, far.y, far.z + 200},
                       {behind.x, behind.y, 10}};
  for (int mode = 1; mode <= 5; ++mode) {
    SCOPED_TRACE(testing::Message() << "camera mode " << mode);
    view.cameraMode = mode;
    startFrame();
    renderFrame(shown);
    Vec eye{}, forward{}, up{};
    readCamera(eye, forward, up);
    const Vec& want = eyes[mode - 1];
    const double tolerance = 1e-4 * (1 + std::fabs(want.z));
    EXPECT_NEAR(eye.x, want.x, tolerance * 10);
    EXPECT_NEAR(eye.y, want.y, tolerance * 10);
    EXPECT_NEAR(eye.z, want.z, tolerance * 10);
    // It looks straight at the fuselage, with z up.
    const Vec toCentre{f[0] - want.x, f[1] - want.y, f[2] - want.z};
    const double length = std::sqrt(toCentre.x * toCentre.x + toCentre.y * toCentre.y +
                                    toCentre.z * toCentre.z);
    EXPECT_NEAR(forward.x, toCentre.x / length, 1e-4);
    EXPECT_NEAR(forward.y, toCentre.y / length, 1e-4);
    EXPECT_NEAR(forward.z, toCentre.z / length, 1e-4);
    EXPECT_NEAR(up.z, std::sqrt(1 - forward.z * forward.z), 1e-4);
  }

  // A mode outside 1..5 applies no camera at all.
  view.cameraMode = 6;
  startFrame();
  renderFrame(shown);
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  const float translation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1};
  EXPECT_EQ(0, std::memcmp(m, translation, sizeof m));
}

// ---------------------------------------------------------------------------------------------
// What is drawn, in order

// The primitives of one frame seen from the fixed camera, through a projection wide enough
// that nothing is clipped.
std::vector<FeedbackPrimitive> wholeFrame() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-5000, 5000, -5000, 5000, -5000, 5000);
  glMatrixMode(GL_MODELVIEW);
  view.cameraMode = 3;
  return testsupport::captureFeedback([] {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0, 0, -1);
    renderFrame(shown);
  });
}

// Runs of equal tokens, e.g. {POLYGON, 380}, {LINE, 165}, {POLYGON, 4548}.
std::vector<std::pair<GLenum, std::size_t>> runs(const std::vector<FeedbackPrimitive>& primitives) {
  std::vector<std::pair<GLenum, std::size_t>> out;
  for (const auto& p : primitives) {
    const GLenum token = p.token == GL_LINE_RESET_TOKEN ? GL_LINE_TOKEN : p.token;
    if (out.empty() || out.back().first != token) out.push_back({token, 0});
    ++out.back().second;
  }
  return out;
}

TEST_F(SceneRendererTest, DrawsTheOverlayThenGroundLinesThenEveryBoxAndSphere) {
  scene.planes[4].PFpathLength = 2;  // a stored route of two segments
  scene.planes[4].pathX[2] = 1, scene.planes[4].pathX[1] = 2, scene.planes[4].pathX[0] = 3;

  constexpr std::size_t kBoxes = kBlockCount + 1 + kCrateCount + 2 * kPlaneCount + 1 +
                                 kShedCount * kShedBoxCount;
  static_assert(kBoxes == 159);
  const auto frame = wholeFrame();
  const auto order = runs(frame);
  ASSERT_EQ(order.size(), 3u);
  // The overlay's three lines, one quad each (two triangles), cut to the window beforehand.
  EXPECT_EQ(order[0], std::make_pair(GLenum(GL_POLYGON_TOKEN), std::size_t(3 * 2)));
  EXPECT_EQ(order[1], std::make_pair(GLenum(GL_LINE_TOKEN), std::size_t(3 + 162 + 2)));
  EXPECT_EQ(order[2], std::make_pair(GLenum(GL_POLYGON_TOKEN), kBoxes * 12 + 33 * 80));

  // A plane that has fired draws its projectile too: one more sphere every frame.
  fireProjectile(0);
  ASSERT_EQ(scene.planes[0].projectileCount, 1);
  const auto fired = runs(wholeFrame());
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[2].second, kBoxes * 12 + 34 * 80);
}

}  // namespace
