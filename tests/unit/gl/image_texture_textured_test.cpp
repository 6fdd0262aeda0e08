// The texture loader and the textured build's set of twelve images, in a real GL context:
// power-of-two sizes, the picture's bottom row as texel row 0, failures that leave slots
// empty, and the committed images themselves.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gl/image_texture.h"
#include "test_display.h"
#include "test_pictures.h"

namespace {

using testsupport::TestRgb;

constexpr TestRgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};
const std::string kAssets = VANTOREL_ASSETS_DIR;

TEST(TextureSideTest, RoundsToTheNearestPowerOfTwoOnALogScale) {
  struct Case {
    int side, maxSide, expected;
  };
  const Case cases[] = {
      {1, 2048, 1},       {2, 2048, 2},       {3, 2048, 4},       {256, 2048, 256},
      {300, 2048, 256},   {400, 2048, 512},   {181, 2048, 128},   {182, 2048, 256},
      {362, 2048, 256},   {363, 2048, 512},   {724, 2048, 512},   {725, 2048, 1024},
      {1448, 2048, 1024}, {1449, 2048, 2048}, {2048, 2048, 2048}, {2049, 2048, 2048},
      {5000, 2048, 2048}, {5000, 4000, 4000},
      // Only a side above the maximum is capped; real maximums are powers of two anyway.
      {3000, 4000, 4096},
  };
  for (const Case& c : cases)
    EXPECT_EQ(textureSide(c.side, c.maxSide), c.expected) << c.side << " with maximum " << c.maxSide;
}

class ImageTextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = std::make_unique<testsupport::GlTestContext>();
    ASSERT_TRUE(context_->ok());
    for (const TextureSetEntry& entry : textureSet) *entry.slot = 0;
    glDisable(GL_TEXTURE_2D);
  }
  void TearDown() override {
    context_.reset();
  }

  // The program's folder as the loader is given it.
  void useFolder(const std::string& folder) { folder_ = folder + "/"; }
  const char* imageFolder() const { return folder_.c_str(); }

  static GLint level0(GLenum parameter) {
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, parameter, &value);
    return value;
  }
  static GLint boundTexture() {
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
  }

  // The bound texture's texels, RGB, row t = 0 first.
  static std::vector<TestRgb> texels() {
    std::vector<TestRgb> out(static_cast<std::size_t>(level0(GL_TEXTURE_WIDTH)) * level0(GL_TEXTURE_HEIGHT));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, out.data());
    return out;
  }

  testsupport::ScratchDir dir_;
  std::unique_ptr<testsupport::GlTestContext> context_;
  std::string folder_;
};

TEST_F(ImageTextureTest, SidesBecomePowersOfTwoUpToTheLargestTextureAllowed) {
  GLint glMaxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glMaxSide);
  ASSERT_GT(glMaxSide, 0);
  // GL's own limit, or the program's smaller one: a side past it becomes exactly it.
  const int maxSide = glMaxSide < kMaxTextureSide ? glMaxSide : kMaxTextureSide;
  struct Case {
    int width, height, textureWidth, textureHeight;
  };
  const Case cases[] = {{256, 256, 256, 256},        {300, 400, 256, 512},
                        {181, 182, 128, 256},        {maxSide + 1, 1, maxSide, 1},
                        {1, maxSide * 3 / 2, 1, maxSide}, {glMaxSide + 1, 1, maxSide, 1}};
  useFolder(dir_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    ASSERT_TRUE(testsupport::writeBmp(dir_.path() + "/picture.bmp", c.width, c.height,
                                      [](int x, int) { return x % 2 ? kRed : kGreen; }));
    GLuint slot = 0;
    ASSERT_TRUE(loadImageTexture(imageFolder(), "picture.bmp", &slot));
    ASSERT_NE(slot, 0u);
    EXPECT_EQ(boundTexture(), static_cast<GLint>(slot));
    EXPECT_EQ(level0(GL_TEXTURE_WIDTH), c.textureWidth);
    EXPECT_EQ(level0(GL_TEXTURE_HEIGHT), c.textureHeight);
    EXPECT_EQ(level0(GL_TEXTURE_ALPHA_SIZE), 0);  // internal format 3: red, green, blue only
    GLint minFilter = 0, magFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
  }
}

TEST_F(ImageTextureTest, ThePicturesBottomRowIsTexelRowZero) {
  // Red top row, blue bottom row, green between; the colours also show the byte order.
  auto rows = [](int, int y) { return y == 0 ? kRed : y == 7 ? kBlue : kGreen; };
  ASSERT_TRUE(testsupport::writeBmp(dir_.path() + "/rows.bmp", 8, 8, rows));
  useFolder(dir_.path());
  GLuint slot = 0;
  ASSERT_TRUE(loadImageTexture(imageFolder(), "rows.bmp", &slot));
  const std::vector<TestRgb> texel = texels();
  ASSERT_EQ(texel.size(), 64u);
  for (int s = 0; s < 8; ++s) {
    EXPECT_EQ(texel[s], kBlue) << "t = 0, s = " << s;
    EXPECT_EQ(texel[8 + s], kGreen) << "t = 1, s = " << s;
    EXPECT_EQ(texel[7 * 8 + s], kRed) << "t = 7, s = " << s;
  }
}

TEST_F(ImageTextureTest, AFailedLoadCreatesNoTexture) {
  ASSERT_TRUE(testsupport::writeFile(dir_.path() + "/corrupt.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J'}));
  ASSERT_TRUE(testsupport::writeBmp(dir_.path() + "/fine.bmp", 4, 4, [](int, int) { return kRed; }));
  useFolder(dir_.path());
  for (const char* path : {"missing.bmp", "corrupt.jpg", "http://localhost/fine.bmp", "fine.bmp\\"}) {
    GLuint slot = 0;
    EXPECT_FALSE(loadImageTexture(imageFolder(), path, &slot)) << path;
    EXPECT_EQ(slot, 0u) << path;
  }
  EXPECT_EQ(boundTexture(), 0);
}

TEST_F(ImageTextureTest, AFullPathMustFitTwoHundredAndSixtyCharacters) {
  // A folder whose full name, separator included, is 255 characters: "a.bmp" makes the full
  // path exactly 260 characters long, "ab.bmp" one more.
  const std::size_t folderLength = 255 - 1 - dir_.path().size() - 1;
  const std::string folder = dir_.path() + "/" + std::string(folderLength, 'f');
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  for (const char* name : {"a.bmp", "ab.bmp"})
    ASSERT_TRUE(testsupport::writeBmp(folder + "/" + name, 4, 4, [](int, int) { return kGreen; }));
  useFolder(folder);
  ASSERT_EQ(std::strlen(imageFolder()), 255u);

  GLuint fits = 0, tooLong = 0;
  EXPECT_TRUE(loadImageTexture(imageFolder(), "a.bmp", &fits));
  EXPECT_FALSE(loadImageTexture(imageFolder(), "ab.bmp", &tooLong));
  EXPECT_EQ(tooLong, 0u);
}

using TextureSetTest = ImageTextureTest;

TEST_F(TextureSetTest, LoadsAllTwelveInOrderAndEnablesTexturing) {
  useFolder(kAssets);
  ASSERT_TRUE(loadTextureSet(imageFolder()));
  std::set<GLuint> names;
  for (const TextureSetEntry& entry : textureSet) {
    SCOPED_TRACE(entry.path);
    ASSERT_NE(*entry.slot, 0u);
    names.insert(*entry.slot);
    glBindTexture(GL_TEXTURE_2D, *entry.slot);
    const GLint side = level0(GL_TEXTURE_WIDTH);
    EXPECT_TRUE(side == 256 || side == 512);
    EXPECT_EQ(level0(GL_TEXTURE_HEIGHT), side);
  }
  EXPECT_EQ(names.size(), 12u);
  EXPECT_EQ(*textureSet[11].slot, textures.texInfo[5]);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(TextureSetTest, StopsAtTheFirstMissingImage) {
  struct Case {
    const char* missing;
    int loaded;  // how many of the set come before it
  };
  const Case cases[] = {{"data/lowres.bmp", 0}, {"data/bb3.gif", 4}, {"info/1.jpg", 6}, {"info/6.jpg", 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    testsupport::ScratchDir copy;
    std::filesystem::copy(kAssets + "/data", copy.path() + "/data");
    std::filesystem::copy(kAssets + "/info", copy.path() + "/info");
    ASSERT_TRUE(std::filesystem::remove(copy.path() + "/" + c.missing));
    for (const TextureSetEntry& entry : textureSet) *entry.slot = 0;
    useFolder(copy.path());

    EXPECT_FALSE(loadTextureSet(imageFolder()));
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(*textureSet[i].slot != 0, i < c.loaded) << textureSet[i].path;
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  }
}

// The ground quad spans -1500..1500 on both axes with s = 0 at x = -1500 and t = 0 at
// y = -1500; the city's streets run along every cell line from 0 to 1250.
TEST_F(TextureSetTest, GroundMapHasStreetsOnTheCityCellLines) {
  useFolder(kAssets);
  GLuint map = 0;
  ASSERT_TRUE(loadImageTexture(imageFolder(), "data\\map.bmp", &map));
  const int side = level0(GL_TEXTURE_WIDTH);
  const std::vector<TestRgb> texel = texels();
  auto at = [&](float x, float y) {
    const int s = static_cast<int>((x + 1500) / 3000 * side), t = static_cast<int>((y + 1500) / 3000 * side);
    return texel[static_cast<std::size_t>(t) * side + s];
  };
  auto street = [](TestRgb c) { return c.r < 75 && c.g < 75 && c.b < 80 && c.b >= c.r; };
  for (int k = 0; k <= 25; ++k) {
    const float line = 50.0f * k, across = 625;  // 625 is the middle of a row of cells
    EXPECT_TRUE(street(at(line, across))) << "x = " << line;
    EXPECT_TRUE(street(at(across, line))) << "y = " << line;
    if (k < 25) {
      EXPECT_FALSE(street(at(line + 25, across))) << "x = " << line + 25;
      EXPECT_FALSE(street(at(across, line + 25))) << "y = " << line + 25;
    }
  }
}

// The planes' spheres have no texture coordinates of their own and show the skin at its
// corner, where the texture wraps round: all four corners should be one colour.
TEST_F(TextureSetTest, PlaneSkinCornersShareOneColour) {
  useFolder(kAssets);
  GLuint skin = 0;
  ASSERT_TRUE(loadImageTexture(imageFolder(), "data\\pac.bmp", &skin));
  const int side = level0(GL_TEXTURE_WIDTH);
  const std::vector<TestRgb> texel = texels();
  const TestRgb corner = texel[0];
  EXPECT_EQ(texel[side - 1], corner);
  EXPECT_EQ(texel[static_cast<std::size_t>(side - 1) * side], corner);
  EXPECT_EQ(texel[static_cast<std::size_t>(side) * side - 1], corner);
}

}  // namespace
