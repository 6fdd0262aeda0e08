// The X11 backend as the saver meets it: X events become the window procedure's messages
// (auto-repeat, close, size, minimise, destruction; the key codes every backend gives are in
// tests/contract), X errors are survived, windows
// that can't exist are refused, display modes are offered only at the screen's size and depth,
// and the screen does not blank while a window holds it off.
#include <gtest/gtest.h>  // before the X11 headers, whose macros clash with its names
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "physics/scene.h"
#include "platform/platform.h"
#include "platform/posix/gtk_loader.h"
#include "platform/x11/x11_display.h"
#include "shell/window_procedure.h"
#include "test_display.h"

namespace {

std::intptr_t quietProcedure(platform::WindowHandle window, unsigned kind, std::uintptr_t wParam,
                             std::intptr_t lParam) {
  return platform::defaultWindowProcedure(window, kind, wParam, lParam);
}

// Everything in the queue after the server has handled what was sent, in order.
std::vector<platform::Message> takeMessages() {
  XSync(platform::x11::display(), False);
  std::vector<platform::Message> taken;
  platform::Message message;
  while (platform::peekMessage(message)) taken.push_back(message);
  return taken;
}

// A mapped window of another client, as a preview's host is.
Window mappedHostWindow(Display* other, unsigned width, unsigned height) {
  const Window host =
      XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, width, height, 0, 0, 0);
  XMapWindow(other, host);
  XSync(other, False);
  return host;
}

class X11PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::ensureTestDisplay());
    ASSERT_NE(platform::x11::display(), nullptr);
    static bool registered = platform::registerWindowClass("VantorelX11Test", quietProcedure);
    ASSERT_TRUE(registered);
    window_ = platform::createWindow("VantorelX11Test", "x11 test",
                                     platform::WindowStyle::Overlapped, 200, 100, 0);
    ASSERT_NE(window_, 0u);
    platform::showWindow(window_);
    takeMessages();
  }
  void TearDown() override {
    if (window_) platform::destroyWindow(window_);
    takeMessages();
  }
  void xdotool(const std::string& arguments) {
    ASSERT_EQ(std::system(("timeout 10 xdotool " + arguments + " >/dev/null 2>&1").c_str()), 0) << arguments;
  }

  platform::WindowHandle window_ = 0;
};

TEST_F(X11PlatformTest, AutoRepeatGivesRepeatedKeyDownsAndOneKeyUp) {
  xdotool("windowfocus --sync " + std::to_string(window_));
  xdotool("keydown Up sleep 1.5 keyup Up");
  int downs = 0, ups = 0;
  bool upLast = false;
  for (const platform::Message& m : takeMessages()) {
    if (m.wParam != platform::kVkUp) continue;
    if (m.kind == platform::kMsgKeyDown) ++downs, upLast = false;
    if (m.kind == platform::kMsgKeyUp) ++ups, upLast = true;
  }
  EXPECT_GE(downs, 2);
  EXPECT_EQ(ups, 1);
  EXPECT_TRUE(upLast);
}

// The server never repeats Ctrl, but a held Ctrl must keep switching the autopilots over, as
// every other held key repeats its action: the backend repeats it, and one release ends it.
TEST_F(X11PlatformTest, HeldCtrlRepeatsItsKeyDownAndKeepsTogglingTheAutopilots) {
  static bool registered = platform::registerWindowClass("VantorelCtrlTest", windowProcedure);
  ASSERT_TRUE(registered);
  input = {};
  const platform::WindowHandle window = platform::createWindow(
      "VantorelCtrlTest", "ctrl test", platform::WindowStyle::Overlapped, 120, 80, 0);
  ASSERT_NE(window, 0u);
  platform::showWindow(window);
  takeMessages();
  xdotool("windowfocus --sync " + std::to_string(window));
  for (int k = 1; k < kPlaneCount; ++k) scene.planes[k].autopilotOn = false;

  int toggles = 0, downs = 0;
  bool on = false;
  auto pump = [&] {
    platform::Message message;
    while (platform::peekMessage(message)) {
      platform::dispatchMessage(message);
      if (message.window == window && message.kind == platform::kMsgKeyDown &&
          message.wParam == platform::kVkControl)
        ++downs;
      if (scene.planes[1].autopilotOn != on) {
        on = scene.planes[1].autopilotOn;
        ++toggles;
      }
    }
  };
  xdotool("keydown Control_L");
  // Waits for the repeats themselves; the deadline only keeps a failing run from hanging.
  for (int i = 0; i < 1000 && toggles < 4; ++i) {
    pump();
    usleep(10000);
  }
  xdotool("keyup Control_L");
  XSync(platform::x11::display(), False);
  pump();
  EXPECT_GE(toggles, 4);
  EXPECT_EQ(toggles, downs);  // each key-down switched every autopilot over once
  EXPECT_EQ(input.keys[platform::kVkControl], 0);
  // Released: no more repeats, however long the loop goes on.
  const int after = downs;
  for (int i = 0; i < 100; ++i) {
    pump();
    usleep(10000);
  }
  EXPECT_EQ(downs, after);
  platform::destroyWindow(window);
  takeMessages();
  input = {};
  for (int k = 1; k < kPlaneCount; ++k) scene.planes[k].autopilotOn = false;
}

TEST_F(X11PlatformTest, WindowManagerCloseSizeMinimiseAndDestroyBecomeMessages) {
  Display* d = platform::x11::display();
  const Window w = static_cast<Window>(window_);

  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = w;
  close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  XSendEvent(d, w, False, NoEventMask, &close);
  XResizeWindow(d, w, 300, 250);
  XUnmapWindow(d, w);
  XMapWindow(d, w);

  // The destruction comes from another client, as when a preview's host goes away.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XSync(d, False);
  XDestroyWindow(other, w);
  XCloseDisplay(other);

  std::vector<unsigned> kinds;
  std::intptr_t size = 0;
  for (const platform::Message& m : takeMessages()) {
    if (m.window != window_) continue;
    if (m.kind == platform::kMsgSize) size = m.lParam;
    if (m.kind == platform::kMsgActivate)
      kinds.push_back(m.wParam >> 16 ? 1000u : 1001u);  // minimised / shown
    else if (m.kind != platform::kMsgPaint)
      kinds.push_back(m.kind);
  }
  // A mapped window is unmapped on its way out.
  const std::vector<unsigned> expected = {platform::kMsgClose, platform::kMsgSize, 1000u, 1001u,
                                          1000u, platform::kMsgDestroy};
  EXPECT_EQ(kinds, expected);
  EXPECT_EQ(size, 300 | (250 << 16));
  // Already gone: releasing it is no failure, and nothing more arrives for it.
  EXPECT_TRUE(platform::destroyWindow(window_));
  window_ = 0;
}

// The loop's exit code is the last message it took: an X event that makes no message must not
// wipe that message (an Escape key-down followed by a focus change would exit with 0).
TEST_F(X11PlatformTest, EventsThatMakeNoMessageLeaveTheLastMessageAsItWas) {
  Display* d = platform::x11::display();
  const Window w = static_cast<Window>(window_);
  XEvent expose{};
  expose.xexpose.type = Expose;
  expose.xexpose.window = w;
  expose.xexpose.width = 10;
  expose.xexpose.height = 10;
  expose.xexpose.count = 1;  // more exposures follow: only the last one paints
  XEvent sameSize{};
  sameSize.xconfigure.type = ConfigureNotify;
  sameSize.xconfigure.event = w;
  sameSize.xconfigure.window = w;
  sameSize.xconfigure.width = 200;
  sameSize.xconfigure.height = 100;
  XEvent focus{};
  focus.xfocus.type = FocusIn;
  focus.xfocus.window = w;
  focus.xfocus.mode = NotifyNormal;
  focus.xfocus.detail = NotifyAncestor;
  XEvent otherClientMessage{};
  otherClientMessage.xclient.type = ClientMessage;
  otherClientMessage.xclient.window = w;
  otherClientMessage.xclient.message_type = XInternAtom(d, "VANTOREL_NOTHING", False);
  otherClientMessage.xclient.format = 32;
  const struct {
    const char* name;
    XEvent* event;
    long mask;
  } cases[] = {{"expose with more to come", &expose, ExposureMask},
               {"configure at the same size", &sameSize, StructureNotifyMask},
               {"focus in", &focus, FocusChangeMask},
               {"another client message", &otherClientMessage, NoEventMask}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Message last;
    last.window = window_;
    last.kind = platform::kMsgKeyDown;
    last.wParam = platform::kVkEscape;
    ASSERT_NE(XSendEvent(d, w, False, c.mask, c.event), 0);
    XSync(d, False);
    EXPECT_FALSE(platform::peekMessage(last));
    EXPECT_EQ(last.window, window_);
    EXPECT_EQ(last.kind, static_cast<unsigned>(platform::kMsgKeyDown));
    EXPECT_EQ(last.wParam, static_cast<std::uintptr_t>(platform::kVkEscape));
  }
}

// A preview fills its host's window: when the host (another program's window) is resized the
// preview follows with a size message of the new client size, and while the host is unmapped
// the preview counts as minimised, so the saver stops drawing what no one can see.
TEST_F(X11PlatformTest, AChildFollowsItsHostsSizeAndVisibility) {
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  const Window host = mappedHostWindow(other, 200, 150);
  const platform::WindowHandle child = platform::createWindow(
      "VantorelX11Test", "preview", platform::WindowStyle::Child, 200, 150, host);
  ASSERT_NE(child, 0u);
  platform::showWindow(child);
  takeMessages();

  // Takes messages until one for the child satisfies the condition; the deadline only keeps a
  // failing run from hanging.
  auto waitFor = [&](auto condition) {
    for (int i = 0; i < 500; ++i) {
      for (const platform::Message& m : takeMessages())
        if (m.window == child && condition(m)) return true;
      usleep(10000);
    }
    return false;
  };
  auto minimised = [](bool expected) {
    return [expected](const platform::Message& m) {
      return m.kind == platform::kMsgActivate && ((m.wParam >> 16) != 0) == expected;
    };
  };

  XResizeWindow(other, host, 260, 190);
  XSync(other, False);
  EXPECT_TRUE(waitFor([](const platform::Message& m) {
    return m.kind == platform::kMsgSize && m.lParam == (260 | (190 << 16));
  }));
  int width = 0, height = 0;
  ASSERT_TRUE(platform::getClientSize(child, width, height));
  EXPECT_EQ(width, 260);
  EXPECT_EQ(height, 190);

  XUnmapWindow(other, host);
  XSync(other, False);
  EXPECT_TRUE(waitFor(minimised(true)));
  XMapWindow(other, host);
  XSync(other, False);
  EXPECT_TRUE(waitFor(minimised(false)));

  platform::destroyWindow(child);
  XDestroyWindow(other, host);
  XCloseDisplay(other);
  takeMessages();
}

// Showing a window doesn't wait for the server to map it, yet the window is viewable and has
// the focus for whatever the server handles next. A host hidden between the child's making and
// its showing makes the focus request fail; that failure is expected, not an error to report.
TEST_F(X11PlatformTest, AShownWindowHasTheFocusAndAHiddenHostIsNoError) {
  Display* d = platform::x11::display();
  const platform::WindowHandle second = platform::createWindow(
      "VantorelX11Test", "second", platform::WindowStyle::Overlapped, 120, 80, 0);
  ASSERT_NE(second, 0u);
  platform::showWindow(second);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  EXPECT_EQ(focus, static_cast<Window>(second));
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(d, static_cast<Window>(second), &attributes));
  EXPECT_EQ(attributes.map_state, IsViewable);
  platform::destroyWindow(second);

  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  const Window host = mappedHostWindow(other, 100, 80);
  const platform::WindowHandle child = platform::createWindow(
      "VantorelX11Test", "preview", platform::WindowStyle::Child, 100, 80, host);
  ASSERT_NE(child, 0u);
  XUnmapWindow(other, host);
  XSync(other, False);
  testing::internal::CaptureStderr();
  platform::showWindow(child);
  takeMessages();
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("X error"), std::string::npos);
  platform::destroyWindow(child);
  takeMessages();
  XDestroyWindow(other, host);
  XCloseDisplay(other);
}

TEST_F(X11PlatformTest, AnXErrorOutsideATrapIsReportedAndSurvived) {
  // GTK installs handlers of its own: ours must still hear of it.
  const GtkModuleServices* gtk = platform::posix::gtkModule("x11", platform::x11::claimErrorHandlers);
  ASSERT_TRUE(gtk && gtk->ensureGtk());
  testing::internal::CaptureStderr();
  Display* d = platform::x11::display();
  XDestroyWindow(d, 0x1fffff00);  // names no window
  takeMessages();                  // reported once the events read with it are handled
  EXPECT_NE(testing::internal::GetCapturedStderr().find("X error"), std::string::npos);
  int width = 0, height = 0;
  EXPECT_TRUE(platform::getClientSize(window_, width, height));  // still connected
}

TEST_F(X11PlatformTest, WindowsThatCannotExistAreRefused) {
  const struct {
    int width, height;
    platform::WindowStyle style;
    platform::WindowHandle parent;
  } cases[] = {
      {0, 0, platform::WindowStyle::Overlapped, 0},
      {-5, 100, platform::WindowStyle::Popup, 0},
      {32768, 100, platform::WindowStyle::Overlapped, 0},
      // X carries these, but the GL implementation can't render them (Mesa's llvmpipe: 16384
      // a side) or would take gigabytes for their buffers.
      {32767, 32767, platform::WindowStyle::Overlapped, 0},
      {32767, 100, platform::WindowStyle::Overlapped, 0},
      {16384, 16384, platform::WindowStyle::Popup, 0},
      {100, 100, platform::WindowStyle::Child, 0},
      {100, 100, platform::WindowStyle::Child, 0x1fffff00},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::createWindow("VantorelX11Test", "x", c.style, c.width, c.height, c.parent), 0u)
        << c.width << "x" << c.height << " parent " << c.parent;
  EXPECT_EQ(platform::createWindow("NoSuchClass", "x", platform::WindowStyle::Overlapped, 10, 10, 0),
            0u);
  int width = 0, height = 0;
  EXPECT_FALSE(platform::getClientSize(0x1fffff00, width, height));

  // Larger than the screen but within what GL renders: created.
  const platform::WindowHandle large = platform::createWindow(
      "VantorelX11Test", "x", platform::WindowStyle::Overlapped, 4096, 2048, 0);
  EXPECT_NE(large, 0u);
  if (large) platform::destroyWindow(large);
}

// What a host hands us: only a window that shows pixels can be drawn in; an id that names no
// window (destroyed, or never one) counts as gone, whatever else it may name.
TEST_F(X11PlatformTest, AHostsWindowIsDrawableGoneOrNotDrawable) {
  Display* d = platform::x11::display();
  const Window root = DefaultRootWindow(d);
  const Window destroyed = XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(d, destroyed);
  const Window inputOnly =
      XCreateWindow(d, root, 0, 0, 10, 10, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
  const Pixmap pixmap = XCreatePixmap(d, root, 10, 10, DefaultDepth(d, DefaultScreen(d)));
  XSync(d, False);
  using State = platform::HostWindowState;
  const struct {
    const char* name;
    platform::WindowHandle window;
    State state;
  } cases[] = {
      {"one of ours", window_, State::Drawable},
      {"the desktop", platform::desktopWindow(), State::Drawable},
      {"destroyed", destroyed, State::Gone},
      {"an id no one has", 0xFFFFFFFFu, State::Gone},
      {"none", 0, State::Gone},
      {"input-only", inputOnly, State::NotDrawable},
      {"a pixmap", pixmap, State::NotDrawable},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::hostWindowState(c.window), c.state) << c.name;
  XDestroyWindow(d, inputOnly);
  XFreePixmap(d, pixmap);
  takeMessages();
  EXPECT_TRUE(platform::openGlAvailable());  // the test server has GLX
}

// Inside a screensaver host nobody answers: the text goes to standard error, no box opens
// and a question answers No at once.
TEST_F(X11PlatformTest, MessageBoxesNotShownOnlyWriteTheirText) {
  platform::setMessageBoxesShown(false);
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::messageBox("Use Windowed Mode Instead?", "GL",
                                 platform::MessageBoxButtons::YesNo,
                                 platform::MessageBoxIcon::Exclamation),
            platform::MessageBoxResult::No);
  EXPECT_EQ(platform::messageBox("Initialization Failed.", "OpenGL! ERROR",
                                 platform::MessageBoxButtons::Ok,
                                 platform::MessageBoxIcon::Exclamation),
            platform::MessageBoxResult::Ok);
  platform::setMessageBoxesShown(true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "GL: Use Windowed Mode Instead?\nOpenGL! ERROR: Initialization Failed.\n");
}

TEST_F(X11PlatformTest, DisplayModesAreOfferedAtTheScreensSizeAndDepthOnly) {
  // The test server is 640 x 480 at depth 24 (32 bits a pixel) and offers no other size.
  const struct {
    int width, height, bits;
    bool offered;
  } cases[] = {{640, 480, 32, true}, {640, 480, 24, true}, {640, 480, 16, false},
               {640, 480, 8, false}, {800, 600, 32, false}, {0, 0, 32, false},
               {-640, 480, 32, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(platform::changeDisplayMode(c.width, c.height, c.bits), c.offered)
        << c.width << "x" << c.height << "x" << c.bits;
    platform::restoreDisplayMode();
  }
}

TEST_F(X11PlatformTest, ScreenDoesNotBlankWhileHeldOff) {
  Display* d = platform::x11::display();
  int eventBase = 0, errorBase = 0;
  ASSERT_TRUE(XScreenSaverQueryExtension(d, &eventBase, &errorBase));
  XSetScreenSaver(d, 1, 0, DontPreferBlanking, AllowExposures);  // blank after 1 s idle
  XForceScreenSaver(d, ScreenSaverReset);
  auto stateAfterIdle = [d] {
    XSync(d, False);
    sleep(2);
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    XScreenSaverQueryInfo(d, DefaultRootWindow(d), info);
    const int state = info->state;
    XFree(info);
    XForceScreenSaver(d, ScreenSaverReset);
    return state;
  };

  platform::holdOffScreenBlanking(true);
  EXPECT_NE(stateAfterIdle(), ScreenSaverOn);
  platform::holdOffScreenBlanking(false);
  EXPECT_EQ(stateAfterIdle(), ScreenSaverOn);

  XSetScreenSaver(d, 0, 0, DefaultBlanking, DefaultExposures);
  XSync(d, False);
}

}  // namespace
