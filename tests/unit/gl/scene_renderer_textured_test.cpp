// The textured build's frame over the real city: which texture each object is drawn with,
// seen in feedback mode through a marker placed after every texture binding.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <cstring>
#include <memory>
#include <vector>

#include "gl/build_flavour.h"
#include "bitmap_font_reference.h"
#include "gl/gl_window.h"
#include "gl/image_texture.h"
#include "gl/overlay_font.h"
#include "gl_feedback.h"
#include "navigation/autopilot.h"
#include "overlay_lines.h"
#include "physics/random.h"
#include "physics/flight_control.h"
#include "physics/scene.h"
#include "physics/simulation_step.h"
#include "render/primitives.h"
#include "render/scene_renderer.h"
#include "settings/settings.h"
#include "test_display.h"

// A thin recording layer over the one call GL feedback can't see: each binding passes its
// texture name into the feedback stream, between the primitives drawn before and after it.
extern "C" void glBindTexture(GLenum target, GLuint texture) {
  using Bind = void (*)(GLenum, GLuint);
  static const Bind real = reinterpret_cast<Bind>(dlsym(RTLD_NEXT, "glBindTexture"));
  real(target, texture);
  glPassThrough(static_cast<GLfloat>(texture));
}

namespace {

// Distinct names for the twelve slots; they need no image behind them to be bound.
void nameTextureSlots() {
  textures.texLowres = 101, textures.texPac = 102, textures.texMap = 103, textures.texBb1 = 104, textures.texBb3 = 105, textures.texBb2 = 106;
  for (int i = 0; i < 6; ++i) textures.texInfo[i] = static_cast<GLuint>(110 + i);
}

class TexturedSceneRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kTextured);
    context = std::make_unique<testsupport::GlTestContext>(160, 120);
    ASSERT_TRUE(context->ok());
    view.sphereList = 0;
    pinRandomSeed(4321);
    buildScene(settings.sGravity);
    unpinRandomSeed();
    buildOverlayFont();
    nameTextureSlots();
    view.cameraMode = 3;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-5000, 5000, -5000, 5000, -5000, 5000);  // nothing is clipped
    glMatrixMode(GL_MODELVIEW);
  }
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    deleteOverlayFont();
    destroyWorld();
    view.cameraMode = 1;
  }

  // The frame as (texture bound, triangles drawn until the next binding), after the overlay.
  static std::vector<std::pair<GLuint, std::size_t>> texturedRuns() {
    const auto primitives = testsupport::captureFeedback([] {
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glLoadIdentity();
      glTranslatef(0, 0, -1);
      EXPECT_TRUE(renderFrame({0, 0, settings.sGravity, settings.boxMass}));
    });
    std::vector<std::pair<GLuint, std::size_t>> runs;
    for (const auto& p : primitives) {
      if (p.token == GL_PASS_THROUGH_TOKEN) {
        runs.push_back({static_cast<GLuint>(p.value), 0});
      } else if (p.token == GL_POLYGON_TOKEN) {
        EXPECT_FALSE(runs.empty()) << "a polygon before any texture was bound";
        if (!runs.empty()) runs.back().second += 1;
      } else {
        ADD_FAILURE() << "no lines or bitmaps in this build: token " << p.token;
      }
    }
    // A binding nothing is drawn with shows nothing: printing puts the caller's binding back.
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](const auto& r) { return r.second == 0; }),
               runs.end());
    // The overlay comes first: its three lines with their own textures, none of the pictures.
    std::size_t overlayLines = 0;
    for (; overlayLines < runs.size() && runs[overlayLines].first < textures.texLowres; ++overlayLines)
      EXPECT_GT(runs[overlayLines].second, 0u);
    EXPECT_EQ(overlayLines, 3u) << "the overlay comes first";
    runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(overlayLines));
    return runs;
  }

  std::unique_ptr<testsupport::GlTestContext> context;
};

TEST_F(TexturedSceneRendererTest, EachObjectIsDrawnWithItsPicture) {
  dBodyDisable(scene.crates[2].body);  // at rest: the low-resolution picture
  const auto runs = texturedRuns();

  constexpr std::size_t kBox = 12;      // six quads, two triangles each
  constexpr std::size_t kSphere = 80;
  std::vector<std::pair<GLuint, std::size_t>> want;
  want.push_back({textures.texMap, 2});          // the ground square
  for (int i = 0; i < kBlockCount; ++i) want.push_back({textures.texInfo[5], kBox});
  want.push_back({textures.texBb1, kBox});       // the billboard
  for (int i = 0; i < kCrateCount; ++i)
    want.push_back({i == 2 ? textures.texLowres : textures.texInfo[i % 4], kBox});
  want.push_back({textures.texPac, kPlaneCount * (3 * kSphere + 2 * kBox)});
  want.push_back({textures.texPac, kBox + kShedCount * kShedBoxCount * kBox});  // tall box, then sheds
  EXPECT_EQ(runs, want);

  // Woken again, the crate shows its numbered picture.
  dBodyEnable(scene.crates[2].body);
  const auto awake = texturedRuns();
  ASSERT_EQ(awake.size(), want.size());
  EXPECT_EQ(awake[1 + kBlockCount + 1 + 2].first, textures.texInfo[2]);
}

TEST_F(TexturedSceneRendererTest, OverlayStaysWhiteBecauseNothingSetsAColour) {
  for (int frame = 0; frame < 2; ++frame) {
    texturedRuns();
    std::array<float, 4> colour{}, raster{};
    glGetFloatv(GL_CURRENT_COLOR, colour.data());
    glGetFloatv(GL_CURRENT_RASTER_COLOR, raster.data());
    EXPECT_EQ(colour, (std::array<float, 4>{1, 1, 1, 1})) << "frame " << frame;
    EXPECT_EQ(raster, (std::array<float, 4>{1, 1, 1, 1})) << "frame " << frame;
  }
}

// The textured build's frames with the real pictures: over a flight from a fixed seed with the
// autopilots on, through every camera mode, colour and depth equal byte for byte those of
// frames drawn as they used to be, every box and sphere sent and the overlay printed by
// glBitmap with texturing off: the overlay stays white, untinted by the picture the last shed
// box left bound, and nothing else in the frame changes; nor do the values each frame leaves
// current for the next.
TEST(TexturedFramesTest, EqualThoseDrawnAsTheyUsedToBe) {
  constexpr int kW = 320, kH = 240;
  testsupport::GlTestContext context(kW, kH);
  ASSERT_TRUE(context.ok());
  view.sphereList = 0;
  ASSERT_TRUE(initRenderState((std::string(VANTOREL_ASSETS_DIR) + "/").c_str()));
  resizeViewport(kW, kH);
  pinRandomSeed(12345);
  buildScene(settings.sGravity);
  unpinRandomSeed();
  buildOverlayFont();
  const testsupport::BitmapFontReference reference;
  OverlayReadings shown{0, 0, settings.sGravity, settings.boxMass};
  const auto startFrame = [] {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -1);
  };
  const auto readColourAndDepth = [&] {
    std::vector<std::uint32_t> depth(static_cast<std::size_t>(kW * kH));
    glReadPixels(0, 0, kW, kH, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depth.data());
    return std::make_pair(context.readBackBuffer(), depth);
  };
  // The values a frame leaves current for the next one's overlay and boxes.
  const auto currentValues = [] {
    std::array<GLfloat, 12> v{};
    glGetFloatv(GL_CURRENT_COLOR, &v[0]);
    glGetFloatv(GL_CURRENT_NORMAL, &v[4]);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, &v[8]);
    return v;
  };
  for (int k = 1; k < kPlaneCount; ++k) scene.planes[k].autopilotOn = true;
  int framesSkipping = 0;
  for (int frame = 0; frame < 60; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    view.cameraMode = 1 + frame % 5;
    const auto before = currentValues();
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);

    // The reference, drawn as frames used to be: the three lines through the glyph bitmaps,
    // then the frame without a font, every box and sphere sent.
    startFrame();
    testsupport::renderFrameWithGlyphBitmaps(reference, shown);
    const auto expected = readColourAndDepth();
    const auto expectedAfter = currentValues();

    // The same frame as it is drawn now, from the state the previous frame left.
    glColor4fv(&before[0]);
    glNormal3fv(&before[4]);
    glTexCoord4fv(&before[8]);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    startFrame();
    renderFrame(shown);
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
  deleteOverlayFont();
  destroyWorld();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
