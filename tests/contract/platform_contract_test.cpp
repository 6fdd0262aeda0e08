// What platform.h promises the portable program, as one table run against each backend that
// can run here: the headless one (no display) and X11 (on a private Xvfb). A promise a backend
// does not offer (windows, pictures, glyphs on the headless one) is checked to fail the way the
// header says a failure looks, so the program's failure paths hold there too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_pictures.h"
#ifdef VANTOREL_CONTRACT_DISPLAY
#include "test_display.h"
#endif

namespace {

// What this backend offers beyond the services every backend has.
struct Offers {
  bool windows, pictures, glyphs;
};
#ifdef VANTOREL_CONTRACT_DISPLAY
constexpr Offers kOffers{true, true, true};
#else
constexpr Offers kOffers{false, false, false};
#endif

std::intptr_t quietProcedure(platform::WindowHandle window, unsigned kind, std::uintptr_t wParam,
                             std::intptr_t lParam) {
  return platform::defaultWindowProcedure(window, kind, wParam, lParam);
}

void quitRequestsComeBackWithTheirCode() {
  platform::Message message;
  while (platform::peekMessage(message)) {
  }
  platform::postQuitMessage(7);
  ASSERT_TRUE(platform::peekMessage(message));
  EXPECT_EQ(message.kind, static_cast<unsigned>(platform::kMsgQuit));
  EXPECT_EQ(message.wParam, 7u);
  // An empty queue leaves the last message as it was: its wParam is the exit code.
  EXPECT_FALSE(platform::peekMessage(message));
  EXPECT_EQ(message.kind, static_cast<unsigned>(platform::kMsgQuit));
  EXPECT_EQ(message.wParam, 7u);
}

void virtualKeysFollowTheWindowsNumbering() {
  const std::pair<unsigned, unsigned> codes[] = {
      {platform::kVkControl, 0x11}, {platform::kVkEscape, 27}, {platform::kVkSpace, 0x20},
      {platform::kVkLeft, 0x25},    {platform::kVkUp, 0x26},   {platform::kVkRight, 0x27},
      {platform::kVkDown, 0x28},    {platform::kVkNumpad3, 0x63}, {platform::kVkA, 0x41},
      {platform::kVkZ, 0x5A}};
  for (const auto& [code, windows] : codes) EXPECT_EQ(code, windows);
}

void theTickCountCoversASleep() {
  const std::uint32_t before = platform::tickCount();
  platform::sleepMilliseconds(30);
  const std::uint32_t after = platform::tickCount();
  EXPECT_GE(after - before, 30u);  // unsigned: right across the 32-bit wrap too
}

void storedValuesReadBack() {
  testsupport::ScratchDir home;
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);  // the X11 store's file goes here
  const char* path = "Software\\VantorelContract";
  EXPECT_EQ(platform::openStoreKey("Software\\VantorelNoSuchKey"), 0u);
  platform::StoreKey key = platform::createStoreKey(path);
  ASSERT_NE(key, 0u);
  const std::uint32_t written = 0x12345678;
  EXPECT_TRUE(platform::setStoreValue(key, "value", platform::StoreValueType::Dword, &written,
                                      sizeof written));
  platform::closeStoreKey(key);

  key = platform::openStoreKey(path);
  ASSERT_NE(key, 0u);
  std::uint32_t read = 0, size = 0;
  EXPECT_TRUE(platform::queryStoreValue(key, "value", &read, sizeof read, &size));
  EXPECT_EQ(read, written);
  EXPECT_EQ(size, sizeof read);
  EXPECT_FALSE(platform::queryStoreValue(key, "missing", &read, sizeof read, &size));
  platform::closeStoreKey(key);
  unsetenv("XDG_CONFIG_HOME");
}

void windowsHaveTheirClientSize() {
  ASSERT_TRUE(platform::registerWindowClass("VantorelContract", quietProcedure));
  for (int side : {0, -1})
    EXPECT_EQ(platform::createWindow("VantorelContract", "contract",
                                     platform::WindowStyle::Overlapped, side, 50, 0),
              0u);
  const platform::WindowHandle window = platform::createWindow(
      "VantorelContract", "contract", platform::WindowStyle::Overlapped, 120, 90, 0);
  int width = 0, height = 0;
  if (kOffers.windows) {
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(platform::getClientSize(window, width, height));
    EXPECT_EQ(width, 120);
    EXPECT_EQ(height, 90);
    EXPECT_TRUE(platform::destroyWindow(window));
  } else {
    EXPECT_EQ(window, 0u);
    EXPECT_FALSE(platform::getClientSize(window, width, height));
  }
  EXPECT_TRUE(platform::unregisterWindowClass("VantorelContract"));
}

void picturesBecomeBottomUpBitmaps() {
  testsupport::ScratchDir dir;
  const std::string file = dir.path() + "/two.bmp";
  // Top row red, bottom row blue.
  ASSERT_TRUE(testsupport::writeBmp(file, 2, 2, [](int, int y) {
    return y == 0 ? testsupport::TestRgb{255, 0, 0} : testsupport::TestRgb{0, 0, 255};
  }));
  platform::Picture* picture = platform::loadPicture(file.c_str());
  if (!kOffers.pictures) {
    EXPECT_EQ(picture, nullptr);
    return;
  }
  ASSERT_NE(picture, nullptr);
  int width = 0, height = 0;
  platform::getPictureSize(picture, width, height);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 2);
  unsigned char* bits = nullptr;
  platform::Bitmap* bitmap = platform::createBitmap(2, 2, &bits);
  ASSERT_NE(bitmap, nullptr);
  platform::renderPicture(picture, bitmap);
  // Row 0 is the bottom row; each pixel is blue, green, red, unused.
  EXPECT_EQ(bits[0], 255);
  EXPECT_EQ(bits[2], 0);
  EXPECT_EQ(bits[8], 0);
  EXPECT_EQ(bits[10], 255);
  platform::deleteBitmap(bitmap);
  platform::releasePicture(picture);
  EXPECT_EQ(platform::loadPicture((dir.path() + "/missing.bmp").c_str()), nullptr);
}

void glyphsForTheOverlayFont() {
  std::vector<platform::GlyphBitmap> glyphs;
  const bool made = platform::rasterizeGlyphs("arial", true, 10, 32, 96, glyphs);
  EXPECT_EQ(made, kOffers.glyphs);
  if (!made) {
    EXPECT_TRUE(glyphs.empty());
    return;
  }
  ASSERT_EQ(glyphs.size(), 96u);
  const platform::GlyphBitmap& a = glyphs['A' - 32];
  EXPECT_GT(a.width, 0);
  EXPECT_GT(a.height, 0);
  EXPECT_GT(a.advance, 0);
  // Rows padded to whole bytes: exactly the bytes glBitmap reads.
  EXPECT_EQ(a.bits.size(), static_cast<std::size_t>((a.width + 7) / 8 * a.height));
}

void theProgramKnowsItsPath() {
  char path[platform::kPathCapacity] = {};
  ASSERT_TRUE(platform::moduleFileName(path, sizeof path));
  EXPECT_GT(std::strlen(path), 0u);
}

struct Promise {
  const char* name;
  void (*check)();
};

const Promise kPromises[] = {
    {"quit requests come back with their code; an empty queue keeps the last message",
     quitRequestsComeBackWithTheirCode},
    {"virtual-key codes follow the Windows numbering", virtualKeysFollowTheWindowsNumbering},
    {"the tick count covers a sleep", theTickCountCoversASleep},
    {"stored values read back; missing keys and values do not", storedValuesReadBack},
    {"windows have the client size asked for; impossible sizes are refused",
     windowsHaveTheirClientSize},
    {"pictures become bottom-up 32-bit bitmaps", picturesBecomeBottomUpBitmaps},
    {"glyphs for the overlay font", glyphsForTheOverlayFont},
    {"the program knows its path", theProgramKnowsItsPath},
};

TEST(PlatformContractTest, EveryPromiseOfTheBoundaryHolds) {
#ifdef VANTOREL_CONTRACT_DISPLAY
  ASSERT_TRUE(testsupport::ensureTestDisplay());
#endif
  for (const Promise& promise : kPromises) {
    SCOPED_TRACE(promise.name);
    promise.check();
  }
}

}  // namespace
