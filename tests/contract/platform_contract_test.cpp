// What platform.h promises, checked the same way on every backend that runs here. Rows a
// backend cannot serve (no windows on the headless one) are skipped by its traits, never
// weakened.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "backend.h"
#include "platform/platform.h"
#include "test_pictures.h"

namespace {

using contract::kBackend;

class PlatformContractTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new testsupport::ScratchDir();
    ready_ = contract::prepareBackend(scratch_->path());
  }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(ready_) << kBackend.name;
    drain();
  }
  void TearDown() override { drain(); }

  static void drain() {
    platform::Message message;
    while (platform::peekMessage(message)) {
    }
  }

  // The next message of the given kind for the window, waiting for the window system to
  // deliver it; other messages (mapping, focus, sizes, the keys of the modifier held, whose
  // code is passOver) are passed over.
  static bool nextMessage(platform::WindowHandle window, unsigned kind, platform::Message& out,
                          std::uintptr_t passOver = 0) {
    for (int i = 0; i < 2000; ++i) {
      platform::Message message;
      if (platform::peekMessage(message)) {
        if (message.kind == kind && message.window == window &&
            (passOver == 0 || message.wParam != passOver)) {
          out = message;
          return true;
        }
        continue;
      }
      platform::sleepMilliseconds(1);
    }
    return false;
  }

  static testsupport::ScratchDir* scratch_;
  static bool ready_;
};

testsupport::ScratchDir* PlatformContractTest::scratch_ = nullptr;
bool PlatformContractTest::ready_ = false;

std::intptr_t quietProcedure(platform::WindowHandle, unsigned, std::uintptr_t, std::intptr_t) {
  return 0;
}

// A shown 64 x 64 window of a class of its own, for the cases that press keys or look at it;
// 0 when either can't be made.
platform::WindowHandle openShownWindow(const char* className) {
  if (!platform::registerWindowClass(className, quietProcedure)) return 0;
  const platform::WindowHandle window =
      platform::createWindow(className, className, platform::WindowStyle::Overlapped, 64, 64, 0);
  if (window) platform::showWindow(window);
  return window;
}

TEST_F(PlatformContractTest, QuitRequestsArriveWithTheirCodes) {
  platform::Message message;
  EXPECT_FALSE(platform::peekMessage(message));  // an empty queue answers at once
  for (int code : {0, 27, -1}) platform::postQuitMessage(code);
  std::vector<int> taken;
  while (platform::peekMessage(message)) {
    EXPECT_EQ(message.kind, platform::kMsgQuit);
    taken.push_back(static_cast<int>(message.wParam));
  }
  // Requests not yet taken either queue in order or merge into one with the last code.
  const std::vector<int> expected =
      kBackend.queuesEveryQuit ? std::vector<int>{0, 27, -1} : std::vector<int>{-1};
  EXPECT_EQ(taken, expected);
  // An empty queue leaves the last message as it was: its wParam is the exit code.
  EXPECT_EQ(message.kind, static_cast<unsigned>(platform::kMsgQuit));
  EXPECT_EQ(static_cast<int>(message.wParam), -1);
}

TEST_F(PlatformContractTest, StoreRoundTripsDwordsAndAnswersForMissingOnes) {
  const char* path = "Software\\ContractTest";
  EXPECT_EQ(platform::openStoreKey("Software\\ContractTestMissing"), 0u);
  const platform::StoreKey written = platform::createStoreKey(path);
  ASSERT_NE(written, 0u);
  const std::uint32_t values[] = {0, 640, 0xFFFFFFFFu, static_cast<std::uint32_t>(-1000500)};
  const char* names[] = {"zero", "width", "all", "gravity"};
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(platform::setStoreValue(written, names[i], platform::StoreValueType::Dword,
                                        &values[i], sizeof values[i]));
  platform::closeStoreKey(written);

  const platform::StoreKey read = platform::openStoreKey(path);
  ASSERT_NE(read, 0u);
  for (int i = 0; i < 4; ++i) {
    std::uint32_t value = 0, size = 0;
    EXPECT_TRUE(platform::queryStoreValue(read, names[i], &value, sizeof value, &size)) << names[i];
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(value, values[i]) << names[i];
  }
  std::uint32_t value = 0, size = 0;
  EXPECT_FALSE(platform::queryStoreValue(read, "absent", &value, sizeof value, &size));
  EXPECT_FALSE(platform::queryStoreValue(read, "width", &value, 2, &size));  // does not fit
  platform::closeStoreKey(read);
}

TEST_F(PlatformContractTest, TickCountAdvancesAtLeastBySleeps) {
  const std::uint32_t before = platform::tickCount();
  platform::sleepMilliseconds(30);
  const std::uint32_t elapsed = platform::tickCount() - before;  // wraps like the real count
  EXPECT_GE(elapsed, 30u - kBackend.tickMilliseconds);  // each reading may lag by one tick
}

TEST_F(PlatformContractTest, ModuleFileNameEndsInAFileName) {
  char path[4096] = {};
  ASSERT_TRUE(platform::moduleFileName(path, sizeof path));
  const std::size_t length = std::strlen(path);
  ASSERT_GT(length, 0u);
  EXPECT_NE(path[length - 1], '/');
  EXPECT_NE(path[length - 1], '\\');
  char tiny[1];
  EXPECT_FALSE(platform::moduleFileName(tiny, 0));
}

TEST_F(PlatformContractTest, PicturesDecodeToTheirSizeOrFailCleanly) {
  testsupport::ScratchDir dir;
  const std::string bmp = dir.path() + "/p.bmp";
  ASSERT_TRUE(testsupport::writeBmp(bmp, 7, 5, [](int x, int) {
    return testsupport::TestRgb{static_cast<std::uint8_t>(x * 30), 0, 0};
  }));
  const std::string junk = dir.path() + "/junk.bmp";
  ASSERT_TRUE(testsupport::writeFile(junk, {'B', 'M', 1, 2, 3}));

  EXPECT_EQ(platform::loadPicture(junk.c_str()), nullptr);
  EXPECT_EQ(platform::loadPicture((dir.path() + "/absent.bmp").c_str()), nullptr);
  platform::Picture* picture = platform::loadPicture(bmp.c_str());
  if (!kBackend.pictures) {
    EXPECT_EQ(picture, nullptr);
    return;
  }
  ASSERT_NE(picture, nullptr);
  int width = 0, height = 0;
  platform::getPictureSize(picture, width, height);
  EXPECT_EQ(width, 7);
  EXPECT_EQ(height, 5);
  unsigned char* bits = nullptr;
  platform::Bitmap* bitmap = platform::createBitmap(8, 4, &bits);
  ASSERT_NE(bitmap, nullptr);
  platform::renderPicture(picture, bitmap);
  // Bottom-up blue, green, red, unused: the left column is black, red grows to the right.
  EXPECT_EQ(bits[2], 0);
  EXPECT_GT(bits[(8 * 4 - 1) * 4 + 2], 150);
  EXPECT_EQ(bits[3], 0);
  platform::deleteBitmap(bitmap);
  platform::releasePicture(picture);
}

TEST_F(PlatformContractTest, GlyphsCoverTheRequestedCharacters) {
  std::vector<platform::GlyphBitmap> glyphs;
  const bool ok = platform::rasterizeGlyphs("Arial", true, 10, 32, 96, glyphs);
  if (!kBackend.glyphs) {
    EXPECT_FALSE(ok);
    EXPECT_TRUE(glyphs.empty());
    return;
  }
  ASSERT_TRUE(ok);
  ASSERT_EQ(glyphs.size(), 96u);
  EXPECT_GT(glyphs[0].advance, 0.0f);  // the space advances and draws nothing
  const platform::GlyphBitmap& m = glyphs['M' - 32];
  EXPECT_GT(m.width, 0);
  EXPECT_GT(m.height, 0);
  EXPECT_EQ(m.bits.size(), static_cast<std::size_t>((m.width + 7) / 8 * m.height));
}

TEST_F(PlatformContractTest, WindowsHaveTheRequestedClientSize) {
  ASSERT_TRUE(platform::registerWindowClass("ContractSizes", quietProcedure));
  struct Case {
    int width, height;
    platform::WindowStyle style;
    bool created;
    bool tiny;  // holds only where the window system keeps any size (exactWindowSizes)
  };
  const Case cases[] = {
      {200, 150, platform::WindowStyle::Overlapped, true, false},
      {1, 1, platform::WindowStyle::Overlapped, true, true},
      {0, 150, platform::WindowStyle::Overlapped, false, true},
      {200, -1, platform::WindowStyle::Overlapped, false, true},
      {200, 150, platform::WindowStyle::Child, false, false},  // a child needs its parent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    if (c.tiny && !kBackend.exactWindowSizes) {
      std::printf("skipped %dx%d on %s: its window system resizes tiny and empty windows\n",
                  c.width, c.height, kBackend.name);
      continue;
    }
    int w = c.width, h = c.height;
    platform::adjustWindowRect(c.style, w, h);
    const platform::WindowHandle window =
        platform::createWindow("ContractSizes", "contract", c.style, w, h, 0);
    EXPECT_EQ(window != 0, kBackend.windows && c.created);
    if (!window) continue;
    int width = 0, height = 0;
    EXPECT_TRUE(platform::getClientSize(window, width, height));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_TRUE(platform::destroyWindow(window));
  }
  EXPECT_EQ(platform::createWindow("NoSuchClass", "x", platform::WindowStyle::Overlapped, 10, 10, 0),
            0u);
  EXPECT_TRUE(platform::unregisterWindowClass("ContractSizes"));
  EXPECT_FALSE(platform::unregisterWindowClass("ContractSizes"));
}

TEST_F(PlatformContractTest, KeysArriveAsVirtualKeyCodes) {
  if (!kBackend.windows) GTEST_SKIP() << "no windows on " << kBackend.name;
  const platform::WindowHandle window = openShownWindow("ContractKeys");
  ASSERT_NE(window, 0u);
  using contract::Held;
  struct Case {
    const char* key;
    Held held;
    unsigned down, up;  // message kinds
    unsigned code;
  };
  const Case cases[] = {
      {"Escape", Held::Nothing, platform::kMsgKeyDown, platform::kMsgKeyUp, platform::kVkEscape},
      {"Up", Held::Nothing, platform::kMsgKeyDown, platform::kMsgKeyUp, platform::kVkUp},
      {"Down", Held::Nothing, platform::kMsgKeyDown, platform::kMsgKeyUp, platform::kVkDown},
      {"Left", Held::Nothing, platform::kMsgKeyDown, platform::kMsgKeyUp, platform::kVkLeft},
      {"Right", Held::Nothing, platform::kMsgKeyDown, platform::kMsgKeyUp, platform::kVkRight},
      {"space", Held::Nothing, platform::kMsgKeyDown, platform::kMsgKeyUp, platform::kVkSpace},
      {"c", Held::Nothing, platform::kMsgKeyDown, platform::kMsgKeyUp, platform::kVkC},
      {"c", Held::Shift, platform::kMsgKeyDown, platform::kMsgKeyUp, platform::kVkC},
      {"z", Held::Nothing, platform::kMsgKeyDown, platform::kMsgKeyUp, platform::kVkZ},
      {"Control_L", Held::Nothing, platform::kMsgKeyDown, platform::kMsgKeyUp,
       platform::kVkControl},
      {"w", Held::Alt, platform::kMsgSysKeyDown, platform::kMsgSysKeyUp, platform::kVkW},
      {"F10", Held::Nothing, platform::kMsgSysKeyDown, platform::kMsgSysKeyUp, 0x79},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.held == Held::Shift ? "shift+" : c.held == Held::Alt ? "alt+" : "") +
                 c.key);
    // Where the modifier's own key messages come (Windows), they carry Shift's or Alt's code.
    const std::uintptr_t modifier = c.held == Held::Shift ? 0x10 : c.held == Held::Alt ? 0x12 : 0;
    platform::Message message;
    ASSERT_TRUE(contract::pressKey(window, c.key, true, c.held));
    ASSERT_TRUE(nextMessage(window, c.down, message, modifier));
    EXPECT_EQ(message.wParam, c.code);
    ASSERT_TRUE(contract::pressKey(window, c.key, false, c.held));
    ASSERT_TRUE(nextMessage(window, c.up, message, modifier));
    EXPECT_EQ(message.wParam, c.code);
  }
  EXPECT_TRUE(platform::destroyWindow(window));
  platform::unregisterWindowClass("ContractKeys");
}

TEST_F(PlatformContractTest, CursorVisibilityIsASwitchNotACount) {
  if (!kBackend.windows) GTEST_SKIP() << "no windows on " << kBackend.name;
  const platform::WindowHandle window = openShownWindow("ContractCursor");
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(contract::cursorShownOver(window));
  // Each row's call is made after the rows above it: a second hide changes nothing, and one
  // show then brings the cursor back.
  struct Step {
    bool visible;  // the call
    bool shown;    // what the user sees after it
  };
  const Step steps[] = {{false, false}, {false, false}, {true, true},
                        {true, true},   {false, false}, {true, true}};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    platform::showCursor(steps[i].visible);
    EXPECT_EQ(contract::cursorShownOver(window), steps[i].shown);
  }
  EXPECT_TRUE(platform::destroyWindow(window));
  platform::unregisterWindowClass("ContractCursor");
}

}  // namespace
