// The entry point: the program's folder, and runs of the show and the preview that end on a
// quit request with that request's code.
#include <gtest/gtest.h>  // before the X11 headers, whose macros clash with its names
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gl/gl_window.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "shell/frame_pacing.h"
#include "shell/launch.h"
#include "shell/saver_main.h"
#include "shell/window_procedure.h"
#include "test_display.h"

namespace {

TEST(SaverMainTest, DirectoryKeepsItsTrailingSeparator) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Savers\\city.scr", "C:\\Savers\\"},
      {"/opt/vantorel/bin/vantorel-plain", "/opt/vantorel/bin/"},
      {"/vantorel", "/"},
      {"vantorel", ""},
  };
  for (const auto& [path, directory] : cases) {
    char out[kPathCapacity];
    directoryOf(path, out, sizeof out);
    EXPECT_STREQ(out, directory) << path;
  }
  char small[4];
  directoryOf("/opt/vantorel", small, sizeof small);
  EXPECT_STREQ(small, "");  // does not fit: empty rather than cut
}

// The folder the textured build's images are read from is the running program's own.
TEST(SaverMainTest, ModuleDirectoryIsTheRunningProgramsFolder) {
  char exe[PATH_MAX] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  std::string expected(exe);
  expected.erase(expected.rfind('/') + 1);
  char folder[kPathCapacity];
  moduleDirectory(folder, sizeof folder);
  EXPECT_EQ(std::string(folder), expected);
  char small[2] = {'x', 'x'};
  moduleDirectory(small, sizeof small);
  EXPECT_STREQ(small, "");  // does not fit: empty rather than cut
}

class SaverRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::ensureTestDisplay());
    input = {};
    pacing.desiredFps = 0;
  }
  void TearDown() override {
    input = {};
    platform::Message message;
    while (platform::peekMessage(message)) {
    }
  }
};

// A quit request waiting before the loop starts ends it at its first retrieval; the program
// returns the request's code and has released the window.
TEST_F(SaverRunTest, ShowEndsOnAQuitRequestWithItsCodeAndTearsDown) {
  platform::postQuitMessage(7);
  EXPECT_EQ(saverMain("/s"), 7);
  EXPECT_EQ(launch.mode, SaverMode::Show);
  EXPECT_EQ(pacing.desiredFps, static_cast<float>(settings.dFps));
  EXPECT_EQ(presentation.glWindow, 0u);
  EXPECT_EQ(presentation.glRenderContext, 0u);

}

TEST_F(SaverRunTest, EscapeHeldEndsTheShowAfterOneFrame) {
  input.keys[platform::kVkEscape] = 1;
  // Returns at the end of the first frame with Escape's code, whatever the last message was.
  EXPECT_EQ(saverMain("-S"), static_cast<int>(platform::kVkEscape));
  EXPECT_EQ(presentation.glWindow, 0u);
}

TEST_F(SaverRunTest, PreviewRunsInItsHostWithoutTheStoredFrameRate) {
  ASSERT_TRUE(platform::registerWindowClass("VantorelHost", platform::defaultWindowProcedure));
  const platform::WindowHandle host =
      platform::createWindow("VantorelHost", "host", platform::WindowStyle::Overlapped, 120, 90, 0);
  ASSERT_NE(host, 0u);
  platform::showWindow(host);
  platform::postQuitMessage(0);
  EXPECT_EQ(saverMain(("/p " + std::to_string(host)).c_str()), 0);
  EXPECT_EQ(launch.mode, SaverMode::Preview);
  EXPECT_EQ(pacing.desiredFps, 0.0f);
  EXPECT_EQ(presentation.glWindow, 0u);
  platform::destroyWindow(host);
  platform::unregisterWindowClass("VantorelHost");
}

// A host's run on a window of the test's own, with the settings folder in a scratch place of
// its own, so whatever a run writes there shows.
class HostRunTest : public SaverRunTest {
 protected:
  void SetUp() override {
    SaverRunTest::SetUp();
    ASSERT_NE(mkdtemp(folder), nullptr);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    hadConfigHome = old != nullptr;
    savedConfigHome = old ? old : "";
    setenv("XDG_CONFIG_HOME", folder, 1);
    ASSERT_TRUE(platform::registerWindowClass("VantorelHost", platform::defaultWindowProcedure));
    host = platform::createWindow("VantorelHost", "host", platform::WindowStyle::Overlapped, 120,
                                  90, 0);
    ASSERT_NE(host, 0u);
    platform::showWindow(host);
    hostId = std::to_string(host);
  }
  void TearDown() override {
    platform::destroyWindow(host);
    platform::unregisterWindowClass("VantorelHost");
    settings = {};
    if (hadConfigHome) setenv("XDG_CONFIG_HOME", savedConfigHome.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    SaverRunTest::TearDown();
  }
  char folder[32] = "/tmp/vantorel-host-run-XXXXXX";
  platform::WindowHandle host = 0;
  std::string hostId;

 private:
  bool hadConfigHome = false;
  std::string savedConfigHome;
};

// In a host's window the show's scene runs with the command line's values; they hold for the
// run only, so nothing is written to the store.
TEST_F(HostRunTest, UsesTheCommandLinesValuesAndStoresNothing) {
  const char* argv[] = {"vantorel-plain", "--window-id", hostId.c_str(), "--fps", "30",
                        "--gravity", "-4.5", "--box-mass", "0.25"};
  platform::postQuitMessage(0);
  EXPECT_EQ(saverMain(parseArguments(9, argv, nullptr)), 0);
  EXPECT_EQ(launch.mode, SaverMode::Host);
  EXPECT_EQ(pacing.desiredFps, 30.0f);
  EXPECT_EQ(settings.sGravity, -4.5f);
  EXPECT_EQ(settings.boxMass, 0.25f);
  EXPECT_EQ(settings.dFps, 999999) << "the stored rate is not replaced";
  EXPECT_EQ(presentation.glWindow, 0u);
  EXPECT_EQ(rmdir(folder), 0) << "something was written under " << folder;
}

// A host's run paces at 30 frames a second unless told otherwise, whatever rate is stored;
// "--fps stored" is the stored one.
TEST_F(HostRunTest, PacesAtThirtyUnlessToldToUseTheStoredRate) {
  const std::string store = std::string(folder) + "/vantorel";
  ASSERT_EQ(mkdir(store.c_str(), 0700), 0);
  const std::string file = store + "/settings.ini";
  FILE* out = std::fopen(file.c_str(), "w");
  ASSERT_NE(out, nullptr);
  std::fputs("[Software\\ScreenSaverVantorel]\ndFps=dword:45\n", out);
  std::fclose(out);

  struct Case {
    std::vector<const char*> rate;
    float desiredFps;
  };
  const Case cases[] = {{{}, 30.0f}, {{"--fps", "stored"}, 45.0f}, {{"--fps", "60"}, 60.0f}};
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"vantorel-plain", "--window-id", hostId.c_str()};
    argv.insert(argv.end(), c.rate.begin(), c.rate.end());
    SCOPED_TRACE(argv.size());
    platform::postQuitMessage(0);
    EXPECT_EQ(saverMain(parseArguments(static_cast<int>(argv.size()), argv.data(), nullptr)), 0);
    EXPECT_EQ(launch.mode, SaverMode::Host);
    EXPECT_EQ(launch.pacingRule, PacingRule::FrameDeadline);
    EXPECT_EQ(pacing.desiredFps, c.desiredFps);
    EXPECT_EQ(settings.dFps, 45);
  }
  std::remove(file.c_str());
  rmdir(store.c_str());
  rmdir(folder);
}

TEST_F(SaverRunTest, UsageAndHelpOpenNoWindow) {
  const char* bogus[] = {"vantorel-plain", "--bogus"};
  EXPECT_EQ(saverMain(parseArguments(2, bogus, nullptr)), 2);
  EXPECT_EQ(launch.mode, SaverMode::Usage);
  const char* help[] = {"vantorel-plain", "--help"};
  EXPECT_EQ(saverMain(parseArguments(2, help, nullptr)), 0);
  EXPECT_EQ(launch.mode, SaverMode::Help);
  EXPECT_EQ(presentation.glWindow, 0u);
}

}  // namespace
