// What platform.h promises, checked the same way on every backend that runs here. Rows a
// backend cannot serve (no windows on the headless one) are skipped by its traits, never
// weakened.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backend.h"
#include "platform/dialog_template.h"
#include "platform/platform.h"
#include "resources/config_dialog.h"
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
  // The saver joins its folder and a picture's name ("info\\3.jpg") with a backslash, on every
  // system: a path may separate its folders with either character, or with both.
  testsupport::ScratchDir nested;
  ASSERT_TRUE(testsupport::writeBmp(nested.path() + "/p.bmp", 3, 2, [](int, int) {
    return testsupport::TestRgb{0, 90, 0};
  }));
  std::string backslashed = nested.path() + "/p.bmp";
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  const std::string spellings[] = {nested.path() + "/p.bmp", nested.path() + "\\p.bmp",
                                   backslashed};
  for (const std::string& spelling : spellings) {
    platform::Picture* found = platform::loadPicture(spelling.c_str());
    EXPECT_EQ(found != nullptr, kBackend.pictures) << spelling;
    int width = 0, height = 0;
    if (found) platform::getPictureSize(found, width, height);
    EXPECT_EQ(width, kBackend.pictures ? 3 : 0) << spelling;
    platform::releasePicture(found);
  }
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

// The overlay font's glyphs are rasterised on a thread of their own while the main thread opens
// the window and its GL driver: the same glyphs come out there as on the main thread.
TEST_F(PlatformContractTest, GlyphsMayBeRasterisedOffTheMainThread) {
  std::vector<platform::GlyphBitmap> here;
  const bool ok = platform::rasterizeGlyphs("Arial", true, 10, 32, 96, here);
  EXPECT_EQ(ok, kBackend.glyphs);
  auto elsewhere = std::async(std::launch::async, [] {
    std::vector<platform::GlyphBitmap> glyphs;
    const bool done = platform::rasterizeGlyphs("Arial", true, 10, 32, 96, glyphs);
    return std::make_pair(done, glyphs);
  });
  // Meanwhile the main thread makes and takes down a window, as the saver's start does.
  const platform::WindowHandle window = openShownWindow("ContractGlyphThread");
  EXPECT_EQ(window != 0, kBackend.windows);
  if (window) {
    EXPECT_TRUE(platform::destroyWindow(window));
  }
  platform::unregisterWindowClass("ContractGlyphThread");
  const auto [done, there] = elsewhere.get();
  EXPECT_EQ(done, ok);
  ASSERT_EQ(there.size(), here.size());
  for (std::size_t i = 0; i < here.size(); ++i) {
    SCOPED_TRACE("code " + std::to_string(32 + i));
    EXPECT_EQ(there[i].width, here[i].width);
    EXPECT_EQ(there[i].height, here[i].height);
    EXPECT_EQ(there[i].advance, here[i].advance);
    EXPECT_EQ(there[i].bits, here[i].bits);
  }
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

// A key held down sends its key-down again and again, as a Windows keyboard does (a held arrow
// keeps flying plane 0, a held Ctrl keeps switching the autopilots), and one key-up at the end.
TEST_F(PlatformContractTest, AHeldKeyRepeatsItsKeyDown) {
  if (!kBackend.holdsKeys) GTEST_SKIP() << "the test can't hold a key on " << kBackend.name;
  const platform::WindowHandle window = openShownWindow("ContractRepeat");
  ASSERT_NE(window, 0u);
  for (const char* key : {"Up", "Control_L"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(contract::pressKey(window, key, true, contract::Held::Nothing));
    int downs = 0;
    platform::Message message;
    // The first repeat comes after the system's delay (about half a second), then many a second.
    while (downs < 3 && nextMessage(window, platform::kMsgKeyDown, message)) ++downs;
    ASSERT_TRUE(contract::pressKey(window, key, false, contract::Held::Nothing));
    EXPECT_GE(downs, 3);
    EXPECT_TRUE(nextMessage(window, platform::kMsgKeyUp, message));
  }
  EXPECT_TRUE(platform::destroyWindow(window));
  platform::unregisterWindowClass("ContractRepeat");
}

TEST_F(PlatformContractTest, CursorVisibilityIsASwitchNotACount) {
  if (!kBackend.windows) GTEST_SKIP() << "no windows on " << kBackend.name;
  if (!kBackend.placesPointer) GTEST_SKIP() << "the pointer can't be aimed on " << kBackend.name;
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

TEST_F(PlatformContractTest, PointerMovesArriveInClientCoordinates) {
  if (!kBackend.windows) GTEST_SKIP() << "no windows on " << kBackend.name;
  if (!kBackend.placesPointer) GTEST_SKIP() << "the pointer can't be aimed on " << kBackend.name;
  const platform::WindowHandle window = openShownWindow("ContractPointer");
  ASSERT_NE(window, 0u);
  const std::pair<int, int> points[] = {{10, 20}, {30, 5}, {3, 28}, {25, 25}};  // inside any frame
  for (const auto& [x, y] : points) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    ASSERT_TRUE(contract::movePointer(window, x, y));
    // Each coordinate is a signed 16-bit value: x in the low half of lParam's 32 bits.
    platform::Message message;
    ASSERT_TRUE(nextMessage(window, platform::kMsgMouseMove, message));
    EXPECT_EQ(static_cast<std::int16_t>(message.lParam & 0xFFFF), x);
    EXPECT_EQ(static_cast<std::int16_t>((message.lParam >> 16) & 0xFFFF), y);
  }
  EXPECT_TRUE(platform::destroyWindow(window));
  platform::unregisterWindowClass("ContractPointer");
}

// The desktop's window and other programs' windows, as a host hands them over. A backend that
// can't see them answers for every handle as for one that names no window.
TEST_F(PlatformContractTest, ForeignWindowsAreSeenOrAnsweredAsGone) {
  const platform::WindowHandle desktop = platform::desktopWindow();
  EXPECT_EQ(desktop != 0, kBackend.seesForeignWindows);
  int width = -5, height = -7;
  EXPECT_EQ(platform::getClientSize(desktop, width, height), kBackend.seesForeignWindows);
  if (kBackend.seesForeignWindows) {
    EXPECT_EQ(platform::hostWindowState(desktop), platform::HostWindowState::Drawable);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
  } else {
    EXPECT_EQ(width, -5);  // left as they were
    EXPECT_EQ(height, -7);
  }
  // Handles that name no window, and on a blind backend any handle at all.
  std::vector<platform::WindowHandle> gone = {0, 0x7FFFFFF0};
  if (!kBackend.seesForeignWindows) gone.insert(gone.end(), {1, 0x1234, 0x200000});
  for (const platform::WindowHandle handle : gone) {
    SCOPED_TRACE(std::to_string(handle));
    EXPECT_EQ(platform::hostWindowState(handle), platform::HostWindowState::Gone);
    width = -5, height = -7;
    EXPECT_FALSE(platform::getClientSize(handle, width, height));
    EXPECT_EQ(width, -5);
    EXPECT_EQ(height, -7);
  }
}

TEST_F(PlatformContractTest, AnUnofferedDisplayModeChangesNothing) {
  int width = 0, height = 0;
  const bool sized = platform::getClientSize(platform::desktopWindow(), width, height);
  struct Mode {
    int width, height, bits;
  };
  // (A width of 0 is left out: Windows reads it as "the width the display has".)
  const Mode unoffered[] = {{12345, 678, 32}, {640, 480, 13}, {-640, 480, 32}};
  for (const Mode& mode : unoffered) {
    SCOPED_TRACE(std::to_string(mode.width) + "x" + std::to_string(mode.height) + "x" +
                 std::to_string(mode.bits));
    EXPECT_FALSE(platform::changeDisplayMode(mode.width, mode.height, mode.bits));
    int now = 0, nowHeight = 0;
    EXPECT_EQ(platform::getClientSize(platform::desktopWindow(), now, nowHeight), sized);
    EXPECT_EQ(now, width);
    EXPECT_EQ(nowHeight, height);
  }
  // Nothing was changed: restoring is harmless, and so is doing it twice.
  for (int i = 0; i < 2; ++i) {
    platform::restoreDisplayMode();
    int now = 0, nowHeight = 0;
    platform::getClientSize(platform::desktopWindow(), now, nowHeight);
    EXPECT_EQ(now, width);
    EXPECT_EQ(nowHeight, height);
  }
}

// Where nobody may be asked, no box is shown (a shown one would hold the test until its time
// runs out), the text goes to standard error, and a question answers No.
TEST_F(PlatformContractTest, UnshownBoxesAnswerAtOnceAndWriteTheirText) {
  platform::setMessageBoxesShown(false);
  struct Case {
    platform::MessageBoxButtons buttons;
    bool overDialog;  // asked through dialogMessageBox
    platform::MessageBoxResult answer;
  };
  const Case cases[] = {
      {platform::MessageBoxButtons::Ok, false, platform::MessageBoxResult::Ok},
      {platform::MessageBoxButtons::YesNo, false, platform::MessageBoxResult::No},
      {platform::MessageBoxButtons::YesNo, true, platform::MessageBoxResult::No},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string text = "Contract text " + std::to_string(++n);
    SCOPED_TRACE(text);
    ::testing::internal::CaptureStderr();
    const platform::MessageBoxResult answer =
        c.overDialog ? platform::dialogMessageBox(0, text.c_str(), "Contract caption", c.buttons,
                                                  platform::MessageBoxIcon::Exclamation)
                     : platform::messageBox(text.c_str(), "Contract caption", c.buttons,
                                            platform::MessageBoxIcon::Exclamation);
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.answer);
    EXPECT_NE(written.find("Contract caption"), std::string::npos) << written;
    EXPECT_NE(written.find(text), std::string::npos) << written;
  }
  platform::setMessageBoxesShown(true);
}

TEST_F(PlatformContractTest, ShownBoxesReturnThePersonsAnswer) {
  if (!kBackend.showsMessageBoxes) GTEST_SKIP() << kBackend.name << " shows no boxes";
  struct Case {
    platform::MessageBoxButtons buttons;
    platform::MessageBoxResult answer;
  };
  const Case cases[] = {
      {platform::MessageBoxButtons::Ok, platform::MessageBoxResult::Ok},
      {platform::MessageBoxButtons::YesNo, platform::MessageBoxResult::Yes},
      {platform::MessageBoxButtons::YesNo, platform::MessageBoxResult::No},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A caption of its own for each box, so that an answer never reaches the next one.
    const std::string caption = "Contract box " + std::to_string(++n);
    SCOPED_TRACE(caption);
    std::thread person = contract::answerBox(caption.c_str(), c.answer);
    const platform::MessageBoxResult answer = platform::messageBox(
        "Answer me", caption.c_str(), c.buttons, platform::MessageBoxIcon::Information);
    person.join();
    EXPECT_EQ(answer, c.answer);
  }
}

// What the dialog's procedure saw of its fields, read when OK was pressed.
struct DialogReadings {
  int inits = 0;
  char text[16] = {};
  int textLength = -1;
  char cut[3] = {};
  int cutLength = -1;
  unsigned number = 0;
  bool numberOk = false;
  unsigned notANumber = 1;
  bool notANumberOk = true;
};
DialogReadings readings;

constexpr std::intptr_t kDialogResult = 4242;

std::intptr_t contractDialogProcedure(platform::DialogHandle dialog, unsigned message,
                                      std::uintptr_t wParam, std::intptr_t) {
  switch (message) {
    case platform::kDlgInit:
      ++readings.inits;
      platform::setDialogItemText(dialog, kIdGravity, "0.0125");
      platform::setDialogItemInt(dialog, kIdScreenWidth, 1234);
      platform::setDialogItemText(dialog, kIdScreenHeight, "x12");
      return 1;
    case platform::kDlgCommand:
      if ((wParam & 0xFFFF) != static_cast<unsigned>(platform::kIdOk)) return 0;
      readings.textLength =
          platform::getDialogItemText(dialog, kIdGravity, readings.text, sizeof readings.text);
      readings.cutLength =
          platform::getDialogItemText(dialog, kIdGravity, readings.cut, sizeof readings.cut);
      readings.number = platform::getDialogItemInt(dialog, kIdScreenWidth, &readings.numberOk);
      readings.notANumber =
          platform::getDialogItemInt(dialog, kIdScreenHeight, &readings.notANumberOk);
      platform::endDialog(dialog, kDialogResult);
      return 1;
    default:
      return 0;
  }
}

// The configuration dialog's own template (on Windows its resource, compiled into the contract
// program from the same template), driven by a procedure of the test's.
TEST_F(PlatformContractTest, DialogsKeepTheirFieldsAndReturnTheEndingResult) {
  readings = DialogReadings{};
  if (!kBackend.dialogs) {
    EXPECT_EQ(platform::runModalDialog(configDialogTemplate, contractDialogProcedure), -1);
    EXPECT_EQ(readings.inits, 0);
    GTEST_SKIP() << "no dialogs on " << kBackend.name;
  }
  std::thread person = contract::answerBox(configDialogTemplate.caption,
                                           platform::MessageBoxResult::Ok);
  const std::intptr_t result =
      platform::runModalDialog(configDialogTemplate, contractDialogProcedure, 0);
  person.join();
  EXPECT_EQ(result, kDialogResult);
  EXPECT_EQ(readings.inits, 1);
  EXPECT_STREQ(readings.text, "0.0125");
  EXPECT_EQ(readings.textLength, 6);
  EXPECT_STREQ(readings.cut, "0.");  // capacity - 1 characters and the terminating zero
  EXPECT_EQ(readings.cutLength, 2);
  EXPECT_TRUE(readings.numberOk);
  EXPECT_EQ(readings.number, 1234u);
  EXPECT_FALSE(readings.notANumberOk);
  EXPECT_EQ(readings.notANumber, 0u);
}

TEST_F(PlatformContractTest, GlContextsDrawIntoTheirWindow) {
  if (!kBackend.openGl) {
    EXPECT_FALSE(platform::openGlAvailable());
    GTEST_SKIP() << "no GL on " << kBackend.name;
  }
  ASSERT_TRUE(platform::openGlAvailable());
  const platform::WindowHandle window = openShownWindow("ContractGl");
  ASSERT_NE(window, 0u);
  const platform::DeviceContext dc = platform::getDeviceContext(window);
  ASSERT_NE(dc, 0u);
  const int format = platform::choosePixelFormat(dc, platform::PixelFormatRequest{});
  ASSERT_GT(format, 0);
  ASSERT_TRUE(platform::setPixelFormat(dc, format));
  const platform::RenderContext rc = platform::createRenderContext(dc);
  ASSERT_NE(rc, 0u);
  ASSERT_TRUE(platform::makeCurrent(dc, rc));
  const float colours[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  for (const auto& colour : colours) {
    unsigned char pixel[3] = {};
    ASSERT_TRUE(contract::clearAndReadBack(colour, pixel));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pixel[i], colour[i] > 0 ? 255 : 0) << "channel " << i;
    EXPECT_TRUE(platform::swapBuffers(dc));
  }
  EXPECT_TRUE(platform::makeCurrent(0, 0));
  EXPECT_TRUE(platform::deleteRenderContext(rc));
  EXPECT_TRUE(platform::releaseDeviceContext(window, dc));
  EXPECT_TRUE(platform::destroyWindow(window));
  platform::unregisterWindowClass("ContractGl");
}

}  // namespace
