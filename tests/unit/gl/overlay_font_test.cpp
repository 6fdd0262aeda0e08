// The overlay font: the platform's glyph bitmaps, and printing in a real Mesa context, compared
// byte for byte with the same glyphs drawn by glBitmap (colour and depth read back).
#include "gl/overlay_font.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap_font_reference.h"
#include "platform/platform.h"
#include "test_display.h"

namespace {

int setBits(const platform::GlyphBitmap& glyph) {
  int n = 0;
  for (std::uint8_t byte : glyph.bits)
    for (; byte; byte &= static_cast<std::uint8_t>(byte - 1)) ++n;
  return n;
}

TEST(OverlayGlyphs, BoldArialLikeFaceAtTenPixels) {
  std::vector<platform::GlyphBitmap> bold, regular;
  ASSERT_TRUE(platform::rasterizeGlyphs("arial", true, 10, 32, 96, bold));
  ASSERT_TRUE(platform::rasterizeGlyphs("arial", false, 10, 32, 96, regular));
  ASSERT_EQ(bold.size(), 96u);
  const auto glyph = [&](char c) -> const platform::GlyphBitmap& {
    return bold[static_cast<std::size_t>(c - 32)];
  };

  // A blank glyph still moves the raster position on.
  EXPECT_EQ(setBits(glyph(' ')), 0);
  EXPECT_GT(glyph(' ').advance, 0.0f);
  // Capitals stand on the baseline, about 7 pixels tall at a 10-pixel character height.
  for (char c : {'H', 'B', 'E', 'T'}) {
    SCOPED_TRACE(std::string(1, c));
    const platform::GlyphBitmap& g = glyph(c);
    EXPECT_GE(g.height, 6);
    EXPECT_LE(g.height, 9);
    EXPECT_EQ(g.yOrigin, 0.0f);
    EXPECT_EQ(g.bits.size(), static_cast<std::size_t>((g.width + 7) / 8 * g.height));
    EXPECT_GT(g.advance, static_cast<float>(g.width) - 1.0f);
  }
  // Descenders reach below the baseline; proportional widths.
  EXPECT_GT(glyph('p').yOrigin, 0.0f);
  EXPECT_GT(glyph('W').advance, glyph('i').advance);
  // The bottom row of 'T' is its narrow stem, the top row its wide bar: rows are bottom-up.
  const platform::GlyphBitmap& t = glyph('T');
  const std::size_t rowBytes = static_cast<std::size_t>((t.width + 7) / 8);
  platform::GlyphBitmap bottom = t, top = t;
  bottom.bits.assign(t.bits.begin(), t.bits.begin() + static_cast<std::ptrdiff_t>(rowBytes));
  top.bits.assign(t.bits.end() - static_cast<std::ptrdiff_t>(rowBytes), t.bits.end());
  EXPECT_GT(setBits(top), setBits(bottom));
  // The bold face is heavier than the regular one over the whole set (at 10 pixels many
  // strokes snap to one pixel in both, so single letters may not differ).
  int boldInk = 0, regularInk = 0;
  for (std::size_t i = 0; i < 96; ++i) boldInk += setBits(bold[i]), regularInk += setBits(regular[i]);
  EXPECT_GT(boldInk, regularInk + 20);
}

constexpr int kWidth = 160;
constexpr int kHeight = 64;

// Colour and depth of the whole back buffer.
struct Frame {
  std::vector<std::uint8_t> rgba;
  std::vector<std::uint32_t> depth;
  bool operator==(const Frame& o) const { return rgba == o.rgba && depth == o.depth; }
  int inkPixels() const {
    int n = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) n += rgba[i] || rgba[i + 1] || rgba[i + 2];
    return n;
  }
};
Frame readFrame() {
  Frame f;
  f.rgba.resize(static_cast<std::size_t>(kWidth * kHeight * 4));
  f.depth.resize(static_cast<std::size_t>(kWidth * kHeight));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
  glReadPixels(0, 0, kWidth, kHeight, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, f.depth.data());
  return f;
}

// GL state a caller may rely on across printing.
struct StateSnapshot {
  std::array<GLfloat, 16> projection{}, modelview{}, texture{};
  std::array<GLfloat, 4> colour{}, rasterPosition{}, rasterColour{}, texCoord{};
  GLfloat alphaRef = 0;
  std::array<GLint, 12> integers{};
  std::array<GLboolean, 10> enabled{};
  bool operator==(const StateSnapshot& o) const {
    return projection == o.projection && modelview == o.modelview && texture == o.texture &&
           colour == o.colour && rasterPosition == o.rasterPosition &&
           rasterColour == o.rasterColour && texCoord == o.texCoord && alphaRef == o.alphaRef &&
           integers == o.integers && enabled == o.enabled;
  }
};
StateSnapshot snapshot() {
  StateSnapshot s;
  glGetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
  glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview.data());
  glGetFloatv(GL_TEXTURE_MATRIX, s.texture.data());
  glGetFloatv(GL_CURRENT_COLOR, s.colour.data());
  glGetFloatv(GL_CURRENT_RASTER_POSITION, s.rasterPosition.data());
  glGetFloatv(GL_CURRENT_RASTER_COLOR, s.rasterColour.data());
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, s.texCoord.data());
  glGetFloatv(GL_ALPHA_TEST_REF, &s.alphaRef);
  const GLenum integers[] = {GL_MATRIX_MODE,        GL_TEXTURE_BINDING_2D, GL_ALPHA_TEST_FUNC,
                             GL_TEXTURE_ENV_MODE,   GL_BLEND_SRC,          GL_BLEND_DST,
                             GL_POLYGON_MODE,       GL_UNPACK_ALIGNMENT,   GL_VERTEX_ARRAY_SIZE,
                             GL_TEXTURE_COORD_ARRAY_SIZE, GL_DEPTH_FUNC,   GL_SHADE_MODEL};
  for (std::size_t i = 0; i < s.integers.size(); ++i)
    if (integers[i] == GL_TEXTURE_ENV_MODE)
      glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.integers[i]);
    else
      glGetIntegerv(integers[i], &s.integers[i]);
  const GLenum caps[] = {GL_TEXTURE_2D, GL_ALPHA_TEST, GL_BLEND,         GL_LIGHTING,
                         GL_CULL_FACE,  GL_DEPTH_TEST, GL_VERTEX_ARRAY,  GL_TEXTURE_COORD_ARRAY,
                         GL_COLOR_ARRAY, GL_DEPTH_WRITEMASK};
  for (std::size_t i = 0; i < s.enabled.size(); ++i)
    if (caps[i] == GL_DEPTH_WRITEMASK)
      glGetBooleanv(GL_DEPTH_WRITEMASK, &s.enabled[i]);
    else
      s.enabled[i] = glIsEnabled(caps[i]);
  return s;
}

// Prints text through the font under test (its textured quads) or through the glBitmap reference.
void printBy(bool quads, const testsupport::BitmapFontReference& reference, const std::string& text) {
  if (quads)
    printOverlay("%s", text.c_str());
  else
    reference.print(text);
}

// A window with pixel coordinates: (0, 0) is the lower-left corner, depth 0 near, 1 far.
class OverlayFontTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { context = new testsupport::GlTestContext(kWidth, kHeight); }
  static void TearDownTestSuite() {
    delete context;
    context = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(context->ok());
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    buildOverlayFont();
  }
  void TearDown() override {
    deleteOverlayFont();
    glDisable(GL_DEPTH_TEST);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // Clears to black at the far plane, sets the colour and then the raster position.
  static void start(float x, float y, float z, const std::array<float, 4>& colour) {
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4fv(colour.data());
    glRasterPos3f(x, y, z);
  }

  static testsupport::GlTestContext* context;
};
testsupport::GlTestContext* OverlayFontTest::context = nullptr;

const std::array<float, 4> kWhite = {1, 1, 1, 1};

TEST_F(OverlayFontTest, DrawsThePixelsAndDepthsOfGlyphBitmaps) {
  const testsupport::BitmapFontReference reference;
  struct Case {
    const char* name;
    float x, y, z;
    float shiftX;  // a raster move by glBitmap after placing, may leave the window
    std::array<float, 4> colour;
    std::string line;
  };
  const Case cases[] = {
      {"whole pixel", 10, 20, 0.5f, 0, kWhite, "Sensing0[1],Sensing1[0] gjpq{}|"},
      {"fractions round down", 10.49f, 20.51f, 0.25f, 0, {0.2f, 0.7f, 0.31f, 1}, "BALL : posx:[-3.25]"},
      {"just below a whole pixel", 10.99995f, 19.99995f, 0, 0, kWhite, "fpsNow[59.94]"},
      {"every printable code", 1, 40, 0.9f, 0, {1, 0, 0.5f, 0.6f},
       " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"},
      {"the rest of the codes", 1, 10, 0.1f, 0, {0.1f, 0.9f, 1, 1},
       "abcdefghijklmnopqrstuvwxyz{|}~\x7f"},
      {"runs off the right edge", 120.3f, 30, 0.5f, 0, kWhite, "velx:[-12.345], vely:[0.001]"},
      {"starts off the left edge", 5, 30, 0.5f, -40.7f, kWhite, "desiredZ:[150.000] WWW"},
      {"runs off the top", 3, 60.5f, 0.5f, 0, kWhite, "gravity Hy"},
      {"codes without a glyph are skipped", 10, 20, 0.5f, 0, kWhite, "a\tb\x01" "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto draw = [&](bool quads) {
      start(c.x, c.y, c.z, c.colour);
      if (c.shiftX != 0) glBitmap(0, 0, 0, 0, c.shiftX, 0, nullptr);
      glColor3f(0.5f, 0.5f, 0.5f);  // after the raster position: must not matter
      printBy(quads, reference, c.line);
      return readFrame();
    };
    const Frame expected = draw(false);
    const Frame actual = draw(true);
    EXPECT_GT(expected.inkPixels(), 20);
    EXPECT_TRUE(actual == expected);
  }
}

TEST_F(OverlayFontTest, HiddenWhereTheDepthTestFailsAsBitmapsAre) {
  const testsupport::BitmapFontReference reference;
  const auto draw = [&](bool quads) {
    start(10, 20, 0.5f, kWhite);
    // A near bar across the middle of the line, drawn before the text.
    glColor3f(0, 0, 1);
    glRectf(20, 15, 40, 35);
    glColor3f(1, 1, 1);
    glRasterPos3f(10, 20, 0.5f);
    printBy(quads, reference, "HHHHHHHHHHHH");
    return readFrame();
  };
  // The bar's depth is 0 (z = 0 in this projection), in front of the text.
  const Frame expected = draw(false);
  EXPECT_TRUE(draw(true) == expected);
}

// The textured build prints with texturing on and the last frame's picture bound, filtered
// linearly, as the image textures are: the text is still the raster colour, untinted.
TEST_F(OverlayFontTest, UntintedWithAPictureBoundAndTexturingOn) {
  const testsupport::BitmapFontReference reference;
  GLuint picture = 0;
  glGenTextures(1, &picture);
  glBindTexture(GL_TEXTURE_2D, picture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const GLubyte texels[2 * 2 * 4] = {200, 30, 90, 255, 10, 250, 40, 255,
                                     90, 90, 255, 255, 255, 255, 0, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glEnable(GL_TEXTURE_2D);
  const auto draw = [&](bool quads) {
    glTexCoord2f(0.3f, 0.8f);  // what the last box corner left
    start(10, 20, 0.5f, {0.4f, 0.6f, 1, 1});
    printBy(quads, reference, "Sensing0[1] gjp");
    return readFrame();
  };
  const Frame actual = draw(true);
  EXPECT_GT(actual.inkPixels(), 20);
  for (std::size_t i = 0; i < actual.rgba.size(); i += 4) {
    const std::uint8_t* p = &actual.rgba[i];
    if (!(p[0] || p[1] || p[2])) continue;
    ASSERT_TRUE(p[0] == 102 && p[1] == 153 && p[2] == 255 && p[3] == 255)
        << "ink at " << i / 4 << " is " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
  }
  EXPECT_TRUE(actual == draw(false));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &picture);
}

TEST_F(OverlayFontTest, InvalidRasterPositionDrawsNothing) {
  start(10, 20, 0.5f, kWhite);
  glRasterPos3f(10, 20, 2.0f);  // beyond the far plane: invalid
  printOverlay("%s", "Sensing0[1]");
  EXPECT_EQ(readFrame().inkPixels(), 0);
}

TEST_F(OverlayFontTest, LongLineIsCutToTheBuffer) {
  const testsupport::BitmapFontReference reference;
  // 250 characters run far off the left edge; the last visible ones decide.
  const std::string longLine = std::string(250, '.') + std::string(150, 'H');
  const auto draw = [&](const std::string& line, bool quads) {
    start(40, 20, 0.5f, kWhite);
    // Move back by the 250 dots' advance, summed as the raster position sums it.
    GLfloat before[4], after[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, before);
    reference.print(std::string(250, '.'));
    glGetFloatv(GL_CURRENT_RASTER_POSITION, after);
    start(40, 20, 0.5f, kWhite);
    glBitmap(0, 0, 0, 0, before[0] - after[0], 0, nullptr);
    printBy(quads, reference, line);
    return readFrame();
  };
  const Frame cut = draw(longLine, true);
  EXPECT_TRUE(cut == draw(longLine.substr(0, 255), false));
  EXPECT_FALSE(cut == draw(longLine.substr(0, 254), false));
  EXPECT_GT(cut.inkPixels(), 0);
}

TEST_F(OverlayFontTest, NullAndEmptyLinesDrawNothingAndLeaveTheState) {
  start(30, 40, 0.5f, kWhite);
  const StateSnapshot before = snapshot();
  printOverlay(nullptr);
  printOverlay("%s", "");
  EXPECT_EQ(readFrame().inkPixels(), 0);
  EXPECT_TRUE(snapshot() == before);
}

TEST_F(OverlayFontTest, PrintingLeavesTheCallersStateAsItWas) {
  // The textured build's state at the overlay: a bound picture texture, texturing on.
  GLuint picture = 0;
  glGenTextures(1, &picture);
  glBindTexture(GL_TEXTURE_2D, picture);
  glEnable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);  // and a matrix mode other than the usual one
  // Settings of everything printing sets, other than the ones it uses.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glAlphaFunc(GL_LESS, 0.25f);
  glEnable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glTexCoord4f(0.3f, 0.8f, 0.1f, 1.0f);
  start(10, 20, 0.5f, kWhite);
  const StateSnapshot before = snapshot();
  printOverlay("Sensing0[%d]", 1);
  EXPECT_TRUE(snapshot() == before);
  GLint polygonMode[2] = {};
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  EXPECT_EQ(polygonMode[0], GL_LINE);
  EXPECT_EQ(polygonMode[1], GL_LINE);
  EXPECT_GT(readFrame().inkPixels(), 20);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glAlphaFunc(GL_ALWAYS, 0.0f);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &picture);
  glMatrixMode(GL_MODELVIEW);
}

TEST_F(OverlayFontTest, ABatchDrawsWhatItsLinesDrawOneByOneOnlyWhenItCloses) {
  // More lines than the ring has textures, overlapping, at several depths and colours: the
  // later of two lines at one depth loses where the earlier one's ink is, under GL_LESS.
  struct Line {
    float x, y, z;
    std::array<float, 4> colour;
    const char* text;
  };
  const Line lines[] = {
      {10, 20, 0.5f, kWhite, "BALL : posx:[-3.250000]"},
      {12, 22, 0.5f, {1, 0, 0, 1}, "BALLV: velx:[0.125]"},
      {8.5f, 18.7f, 0.25f, {0, 1, 0, 1}, "sleepTime:[10.00]fpsNow[59.94]"},
      {30, 40, 0.75f, {0, 0, 1, 1}, "Sensing0[1],Sensing1[0]"},
      {14, 21, 0.1f, {1, 1, 0, 1}, "desiredZ:[150.000]"},
      {5, 10, 0.9f, {0.2f, 0.7f, 0.31f, 1}, "gravity Hy {}|"},
  };
  const auto printAll = [&] {
    for (const Line& line : lines) {
      glColor4fv(line.colour.data());
      glRasterPos3f(line.x, line.y, line.z);
      printOverlay("%s", line.text);
    }
  };
  glDepthFunc(GL_LESS);
  start(0, 0, 0, kWhite);
  printAll();
  const Frame oneByOne = readFrame();
  EXPECT_GT(oneByOne.inkPixels(), 200);

  start(0, 0, 0, kWhite);
  Frame whileOpen, closed;
  StateSnapshot after;
  {
    const OverlayBatch batch;
    printAll();
    // Only the last two lines still wait: the first four were drawn to free their textures.
    whileOpen = readFrame();
    after = snapshot();
  }
  closed = readFrame();
  EXPECT_GT(whileOpen.inkPixels(), 0);
  EXPECT_LT(whileOpen.inkPixels(), closed.inkPixels());
  EXPECT_TRUE(closed == oneByOne);
  EXPECT_TRUE(snapshot() == after);  // closing changes no state the caller can see
  glDepthFunc(GL_LEQUAL);
}

TEST_F(OverlayFontTest, AfterDeletionPrintingDrawsNothingAndDeletingAgainIsHarmless) {
  deleteOverlayFont();
  start(10, 20, 0.5f, kWhite);
  printOverlay("%s", "after");
  EXPECT_EQ(readFrame().inkPixels(), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // A texture made after the deletion may take the freed name; deleting again must spare it.
  GLuint later = 0;
  glGenTextures(1, &later);
  glBindTexture(GL_TEXTURE_2D, later);
  glBindTexture(GL_TEXTURE_2D, 0);
  deleteOverlayFont();
  EXPECT_TRUE(glIsTexture(later));
  glDeleteTextures(1, &later);
  // And a font built again prints again.
  buildOverlayFont();
  start(10, 20, 0.5f, kWhite);
  printOverlay("%s", "again");
  EXPECT_GT(readFrame().inkPixels(), 20);
}

TEST_F(OverlayFontTest, GlyphsStartedAheadPrintAsGlyphsRasterisedByTheBuild) {
  const testsupport::BitmapFontReference reference;
  const std::string line = "fpsNow[59.94],Gravity:[-10.00500] gjpq";
  const auto printed = [&] {
    start(10.25f, 20.75f, 0.5f, kWhite);
    printBy(true, reference, line);
    return readFrame();
  };
  deleteOverlayFont();
  startOverlayGlyphs();
  startOverlayGlyphs();  // a second start while the first runs changes nothing
  buildOverlayFont();
  const Frame started = printed();
  // The started glyphs are taken once: a later build rasterises its own.
  buildOverlayFont();
  const Frame rebuilt = printed();
  start(10.25f, 20.75f, 0.5f, kWhite);
  printBy(false, reference, line);
  const Frame expected = readFrame();
  EXPECT_GT(expected.inkPixels(), 20);
  EXPECT_TRUE(started == expected);
  EXPECT_TRUE(rebuilt == expected);
}

}  // namespace
