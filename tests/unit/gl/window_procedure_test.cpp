// The window procedure: the key table, the activity flag, the mouse-exit rule, the swallowed
// system commands and the quit requests on close and on the window's destruction.
#include <gtest/gtest.h>  // before the X11 headers, whose macros clash with its names
#include <GL/gl.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gl/gl_window.h"
#include "platform/x11/x11_display.h"
#include "shell/launch.h"
#include "shell/window_procedure.h"
#include "test_display.h"

namespace {

using platform::Message;

// Empties the queue; returns how many quit requests were in it.
int takeQuitRequests() {
  int quits = 0;
  Message message;
  while (platform::peekMessage(message))
    if (message.kind == platform::kMsgQuit) ++quits;
  return quits;
}

std::intptr_t send(unsigned kind, std::uintptr_t wParam = 0, std::intptr_t lParam = 0,
                   platform::WindowHandle window = 0) {
  return windowProcedure(window, kind, wParam, lParam);
}

class WindowProcedureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::ensureTestDisplay());
    ASSERT_NE(platform::x11::display(), nullptr);
    input = {};
    launch = parseLaunch("/s");
    takeQuitRequests();
  }
  void TearDown() override {
    input = {};
    launch = parseLaunch("/s");
    takeQuitRequests();
  }

  // Sends a mouse move to (x, y) in the window's client coordinates, packed as the backends
  // pack them; returns the quit requests posted.
  int moveTo(int x, int y) {
    const std::intptr_t lParam = static_cast<std::intptr_t>(
        (static_cast<std::uint32_t>(x) & 0xFFFF) | ((static_cast<std::uint32_t>(y) & 0xFFFF) << 16));
    EXPECT_EQ(send(platform::kMsgMouseMove, 0, lParam), 0);
    return takeQuitRequests();
  }
};

struct MouseCase {
  const char* name;
  std::vector<std::pair<int, int>> moves;  // pointer positions in client pixels
  std::vector<int> quits;                  // quit requests expected after each move
};

TEST_F(WindowProcedureTest, MouseExitRuleInShowMode) {
  const MouseCase cases[] = {
      {"the first move only records, however far", {{600, 400}, {600, 400}}, {0, 0}},
      {"44 in x and y never ends", {{300, 200}, {344, 244}, {256, 156}, {300, 200}}, {0, 0, 0, 0}},
      {"45 in x ends", {{300, 200}, {345, 200}}, {0, 1}},
      {"45 in -y ends", {{300, 200}, {300, 155}}, {0, 1}},
      {"slow drift is measured from the reference", {{100, 100}, {120, 100}, {140, 100}, {145, 100}},
       {0, 0, 0, 1}},
      {"after a trigger the next move records anew",
       {{100, 100}, {200, 100}, {400, 300}, {444, 344}, {445, 300}}, {0, 1, 0, 0, 1}},
      // Left of or above the window (a cover's pointer, a grab) the coordinates are negative.
      {"44 across the left edge never ends", {{20, 5}, {-24, 5}, {-24, -39}}, {0, 0, 0}},
      {"45 across the top edge ends", {{20, 5}, {20, -40}}, {0, 1}},
      {"negative references measure as such", {{-300, -200}, {-256, -244}, {-345, -200}},
       {0, 0, 1}},
      {"the far side of the screen from a negative reference ends", {{-1000, 10}, {1000, 10}},
       {0, 1}},
  };
  for (const MouseCase& c : cases) {
    SCOPED_TRACE(c.name);
    input = {};
    for (std::size_t i = 0; i < c.moves.size(); ++i)
      EXPECT_EQ(moveTo(c.moves[i].first, c.moves[i].second), c.quits[i]) << "move " << i;
  }
}

TEST_F(WindowProcedureTest, PreviewTriggerKeepsRunningAndRecordsANewReference) {
  launch = parseLaunch("/p 1");
  EXPECT_EQ(moveTo(100, 100), 0);
  EXPECT_EQ(moveTo(300, 100), 0);  // a trigger: the overlay goes, the program stays
  // Had the trigger not been counted, this far move would end a show; it only records.
  launch = parseLaunch("/s");
  EXPECT_EQ(moveTo(500, 420), 0);
  EXPECT_EQ(moveTo(545, 420), 1);
}

TEST_F(WindowProcedureTest, KeyTableFollowsAutoRepeatAndRelease) {
  for (int repeat = 0; repeat < 5; ++repeat) {
    EXPECT_EQ(send(platform::kMsgKeyDown, platform::kVkUp), 0);
    EXPECT_EQ(input.keys[platform::kVkUp], 1);
  }
  EXPECT_EQ(send(platform::kMsgKeyDown, platform::kVkEscape), 0);
  EXPECT_EQ(send(platform::kMsgKeyUp, platform::kVkUp), 0);
  EXPECT_EQ(input.keys[platform::kVkUp], 0);
  EXPECT_EQ(input.keys[platform::kVkEscape], 1);

  // Codes beyond the table and system keys (with Alt) are not recorded.
  send(platform::kMsgKeyDown, 256);
  send(platform::kMsgKeyDown, 0x10000 + 'A');
  send(platform::kMsgSysKeyDown, 'A');
  int down = 0;
  for (std::uint8_t key : input.keys) down += key;
  EXPECT_EQ(down, 1);
  EXPECT_EQ(takeQuitRequests(), 0);
}

TEST_F(WindowProcedureTest, ActivateTracksOnlyTheMinimisedFlag) {
  const std::pair<std::uintptr_t, bool> cases[] = {
      {0x00010001, false},  // active but minimised
      {0x00000000, true},   // inactive, not minimised: still drawn
      {0x00020000, false},  // any non-zero high word
      {0x00000001, true},
  };
  for (const auto& [wParam, active] : cases) {
    EXPECT_EQ(send(platform::kMsgActivate, wParam), 0);
    EXPECT_EQ(input.windowActive, active) << std::hex << wParam;
  }
}

TEST_F(WindowProcedureTest, ScreenSaveAndMonitorPowerAreSwallowed) {
  for (std::uintptr_t command : {platform::kScScreenSave, platform::kScMonitorPower}) {
    EXPECT_EQ(send(platform::kMsgSysCommand, command), 0);
  }
  EXPECT_EQ(takeQuitRequests(), 0);
  EXPECT_TRUE(input.windowActive);
}

TEST_F(WindowProcedureTest, CloseAndDestroyOfTheGlWindowPostQuit) {
  EXPECT_EQ(send(platform::kMsgClose), 0);
  EXPECT_EQ(takeQuitRequests(), 1);

  const platform::WindowHandle saved = presentation.glWindow;
  presentation.glWindow = 0x1234;
  send(platform::kMsgDestroy, 0, 0, 0x5678);  // some other window of the class
  EXPECT_EQ(takeQuitRequests(), 0);
  send(platform::kMsgDestroy, 0, 0, 0x1234);
  EXPECT_EQ(takeQuitRequests(), 1);
  presentation.glWindow = saved;
}

// A screensaver of its own ends on any key, Alt's included, and exits with 0; elsewhere a key
// only flies the city.
TEST_F(WindowProcedureTest, AnyKeyEndsASaverOfItsOwn) {
  const struct {
    const char* line;
    unsigned kind;
    std::uintptr_t key;
    int quits;
  } cases[] = {
      {"--saver", platform::kMsgKeyDown, 'A', 1},
      {"--saver", platform::kMsgKeyDown, platform::kVkEscape, 1},
      {"--saver", platform::kMsgSysKeyDown, 0x12, 1},
      {"--saver", platform::kMsgKeyUp, 'A', 0},
      {"--window", platform::kMsgKeyDown, 'A', 0},
      {"/s", platform::kMsgKeyDown, platform::kVkUp, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " key " + std::to_string(c.key));
    const char* argv[] = {"vantorel", c.line};
    launch = c.line[0] == '/' ? parseLaunch(c.line) : parseArguments(2, argv, nullptr);
    send(c.kind, c.key);
    platform::Message message;
    int quits = 0;
    while (platform::peekMessage(message))
      if (message.kind == platform::kMsgQuit) {
        ++quits;
        EXPECT_EQ(message.wParam, 0u);
      }
    EXPECT_EQ(quits, c.quits);
    input = {};
  }
}

TEST_F(WindowProcedureTest, SizeResizesTheViewport) {
  testsupport::GlTestContext gl(64, 64);
  ASSERT_TRUE(gl.ok());
  EXPECT_EQ(send(platform::kMsgSize, 0, 300 | (200 << 16)), 0);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 300);
  EXPECT_EQ(viewport[3], 200);
}

}  // namespace
