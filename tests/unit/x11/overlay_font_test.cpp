// The overlay font: the platform's glyph bitmaps, and printing through the glyph lists in a
// real Mesa context (pixels read back, bitmaps counted in feedback mode).
#include "gl/overlay_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl/gl_window.h"
#include "gl_feedback.h"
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

// A window with pixel coordinates: (0, 0) is the lower-left corner.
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
    glOrtho(0, kWidth, 0, kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    buildOverlayFont();
  }
  void TearDown() override {
    deleteOverlayFont();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // Lit pixels after printing at (x, y) in white, and their bounding box.
  struct Ink {
    int count = 0, minX = kWidth, maxX = -1, minY = kHeight, maxY = -1;
  };
  Ink printAndRead(int x, int y, const char* format, const char* argument) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glRasterPos2i(x, y);
    printOverlay(format, argument);
    const std::vector<std::uint8_t> pixels = context->readBackBuffer();
    Ink ink;
    for (int row = 0; row < kHeight; ++row)
      for (int col = 0; col < kWidth; ++col) {
        const std::uint8_t* p = &pixels[static_cast<std::size_t>((row * kWidth + col) * 3)];
        if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
        EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << "text is drawn in the raster colour";
        ++ink.count;
        ink.minX = std::min(ink.minX, col), ink.maxX = std::max(ink.maxX, col);
        ink.minY = std::min(ink.minY, row), ink.maxY = std::max(ink.maxY, row);
      }
    return ink;
  }
  static std::size_t bitmapsDrawn(const char* format, const char* argument) {
    glRasterPos2i(2, 20);
    return testsupport::countTokens(
        testsupport::captureFeedback([&] { printOverlay(format, argument); }), GL_BITMAP_TOKEN);
  }

  static testsupport::GlTestContext* context;
};
testsupport::GlTestContext* OverlayFontTest::context = nullptr;

TEST_F(OverlayFontTest, PrintsFormattedTextFromTheRasterPositionOnward) {
  const Ink ink = printAndRead(10, 20, "Sensing0[%s]", "1");
  ASSERT_GT(ink.count, 40);
  EXPECT_GE(ink.minX, 10);
  EXPECT_LT(ink.maxX, 10 + 11 * 9);  // eleven characters of at most 9 pixels
  EXPECT_GE(ink.minY, 20 - 3);       // the brackets and 'g' dip below the baseline
  EXPECT_LE(ink.maxY, 20 + 10);
  // One glyph list per character, and the list base is back as it was.
  glListBase(7);
  EXPECT_EQ(bitmapsDrawn("Sensing0[%s]", "1"), 11u);
  GLint base = 0;
  glGetIntegerv(GL_LIST_BASE, &base);
  EXPECT_EQ(base, 7);
  glListBase(0);
}

TEST_F(OverlayFontTest, NullAndEmptyLinesDrawNothing) {
  EXPECT_EQ(printAndRead(10, 20, nullptr, "x").count, 0);
  EXPECT_EQ(bitmapsDrawn(nullptr, "x"), 0u);
  EXPECT_EQ(bitmapsDrawn("%s", ""), 0u);
  // A null format leaves the raster position where it was.
  glRasterPos2i(30, 40);
  printOverlay(nullptr);
  GLfloat raster[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
  EXPECT_EQ(raster[0], 30.0f);
  EXPECT_EQ(raster[1], 40.0f);
}

TEST_F(OverlayFontTest, LongLineIsCutToTheBuffer) {
  const std::string longText(400, 'x');
  EXPECT_EQ(bitmapsDrawn("%s", longText.c_str()), 255u);
  EXPECT_EQ(bitmapsDrawn("%s", longText.substr(0, 255).c_str()), 255u);
  EXPECT_EQ(bitmapsDrawn("%s", longText.substr(0, 254).c_str()), 254u);
}

TEST_F(OverlayFontTest, AfterDeletionPrintingDrawsNothingAndDeletingAgainIsHarmless) {
  deleteOverlayFont();
  EXPECT_EQ(printAndRead(10, 20, "%s", "after").count, 0);
  EXPECT_EQ(bitmapsDrawn("%s", "after"), 0u);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // A list made after the deletion may take a freed name, here the one 'a' had. Printing
  // must not call it, and deleting again must spare it.
  const GLuint reused = presentation.fontListBase + ('a' - 32);
  glNewList(reused, GL_COMPILE);
  glPassThrough(1.0f);
  glEndList();
  glRasterPos2i(2, 20);
  EXPECT_TRUE(testsupport::captureFeedback([] { printOverlay("%s", "after"); }).empty());
  deleteOverlayFont();
  EXPECT_TRUE(glIsList(reused));
  const GLuint later = reused;
  glDeleteLists(later, 1);
}

}  // namespace
