// The GL window: viewport and projection, the fixed render state, opening in each style,
// closing in reverse order, and the fixed message of each failure.
#include <gtest/gtest.h>  // before the X11 headers, whose macros clash with its names
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>

#include <cmath>
#include <fstream>
#include <string>

#include "gl/gl_window.h"
#include "platform/platform.h"
#include "shell/window_procedure.h"
#include "test_display.h"

namespace {

// True when the class "OpenGL" is free to register, i.e. the window closed all the way.
bool classReleased() {
  // The registration itself is the probe: it fails while the name is taken, and a successful one
  // is undone at once, so asking changes nothing and a test may ask more than once.
  if (!platform::registerWindowClass("OpenGL", windowProcedure)) return false;
  platform::unregisterWindowClass("OpenGL");
  return true;
}

// A request as the saver makes one, with its window procedure and no image folder.
GlWindowRequest windowRequest(const char* title, int width, int height,
                              platform::WindowStyle style = platform::WindowStyle::Overlapped,
                              platform::WindowHandle parent = 0) {
  // The braces fill GlWindowRequest by position, so a change in its field order must be followed
  // here. The 32 is the bits per pixel and false is fullscreenRequested, the two fields
  // fullScreenRequest sets again.
  return {title, width, height, 32, false, style, parent, windowProcedure};
}

// The same, full screen at bits per pixel.
GlWindowRequest fullScreenRequest(int width, int height, int bits) {
  GlWindowRequest request = windowRequest("Start", width, height);
  request.bits = bits;
  request.fullscreenRequested = true;
  return request;
}

// The tests share the global presentation and the one class name "OpenGL", so each must leave both
// as it found them. TearDown does this even for a test that stopped halfway at a failed ASSERT.
class GlWindowTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test's body, so no test runs without a display.
  void SetUp() override { ASSERT_TRUE(testsupport::ensureTestDisplay()); }
  void TearDown() override {
    // A handle other than 0 means the test ended with its window still open. The class is
    // unregistered afterwards, and the result is ignored because the name is usually free already.
    if (presentation.glWindow) closeGlWindow();
    platform::unregisterWindowClass("OpenGL");
    // Messages left over from this test's windows are drained so that the next test doesn't read
    // them.
    platform::Message message;
    while (platform::peekMessage(message)) {
    }
  }
};

TEST_F(GlWindowTest, ResizeViewportSetsAPerspectiveOf45DegreesFrom01To1500) {
  testsupport::GlTestContext gl(64, 64);
  ASSERT_TRUE(gl.ok());
  struct Case {
    int width, height;
    int viewportHeight;
    double aspect;
  };
  // A height of 0 has to count as 1, or the aspect would divide by zero: 200 x 0 gives a viewport
  // 1 high and an aspect of 200.
  const Case cases[] = {{640, 480, 480, 640.0 / 480.0}, {200, 0, 1, 200.0}, {1, 1000, 1000, 0.001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    glMatrixMode(GL_MODELVIEW);
    // The modelview gets a translation and the matrix mode is left on projection, so the checks
    // for an identity modelview and for GL_MODELVIEW at the end pass only if resizeViewport sets
    // both.
    glTranslatef(1, 2, 3);
    glMatrixMode(GL_PROJECTION);
    resizeViewport(c.width, c.height);

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], c.width);
    EXPECT_EQ(viewport[3], c.viewportHeight);

    GLdouble projection[16] = {};
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // This is the cotangent of half the 45 degree vertical angle, about 2.4142. At 640 x 480 the x
    // scale is that divided by 1.3333, about 1.8107.
    const double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
    const double zNear = 0.1, zFar = 1500.0;
    // The tolerance is relative because the x scale ranges from about 0.012 at aspect 200 to about
    // 2414 at aspect 0.001.
    EXPECT_NEAR(projection[0], f / c.aspect, 1e-4 * f / c.aspect);
    EXPECT_NEAR(projection[5], f, 1e-5);
    // GL stores matrices by column, so elements 10 and 14 hold the depth terms, here about
    // -1.000133 and -0.200013, and the -1 in element 11 makes the divide use the distance from the
    // eye.
    EXPECT_NEAR(projection[10], (zFar + zNear) / (zNear - zFar), 1e-5);
    EXPECT_NEAR(projection[11], -1.0, 1e-6);
    EXPECT_NEAR(projection[14], 2 * zFar * zNear / (zNear - zFar), 1e-5);
    EXPECT_EQ(projection[15], 0.0);

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLdouble modelview[16] = {};
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    // Elements 0, 5, 10 and 15 are the diagonal, the ones whose index divides by 5.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(modelview[i], i % 5 == 0 ? 1.0 : 0.0) << i;
  }
}

TEST_F(GlWindowTest, InitRenderStateSetsTheFixedStateAndNothingElse) {
  testsupport::GlTestContext gl(64, 64);
  ASSERT_TRUE(gl.ok());
  // Every setting starts at a value other than the one expected below, so a call missing from
  // initRenderState shows up instead of being hidden by a GL default.
  glShadeModel(GL_FLAT);
  glClearColor(1, 1, 1, 1);
  glClearDepth(0.25);
  glDepthFunc(GL_GREATER);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);

  EXPECT_TRUE(initRenderState(""));  // the plain build loads no textures

  GLint value = 0;
  glGetIntegerv(GL_SHADE_MODEL, &value);
  EXPECT_EQ(value, GL_SMOOTH);
  GLfloat clear[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[0], 0.0f);
  EXPECT_EQ(clear[1], 0.0f);
  EXPECT_EQ(clear[2], 0.0f);
  EXPECT_EQ(clear[3], 0.5f);
  GLfloat depth = 0;
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
  EXPECT_EQ(depth, 1.0f);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  glGetIntegerv(GL_DEPTH_FUNC, &value);
  EXPECT_EQ(value, GL_LEQUAL);
  glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
  EXPECT_EQ(value, GL_NICEST);
  // These are off in a new context and must stay off; GL_TEXTURE_2D would be turned on only by a
  // build that loads its images.
  for (GLenum off : {GL_LIGHTING, GL_BLEND, GL_CULL_FACE, GL_TEXTURE_2D})
    EXPECT_FALSE(glIsEnabled(off)) << std::hex << off;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlWindowTest, OpensAWindowWithACurrentContextAndClosesEverything) {
  ASSERT_TRUE(openGlWindow(windowRequest("Start", 160, 120)));
  EXPECT_FALSE(presentation.fullscreen);
  ASSERT_NE(presentation.glWindow, 0u);
  EXPECT_NE(presentation.glDeviceContext, 0u);
  EXPECT_NE(presentation.glRenderContext, 0u);
  EXPECT_NE(glXGetCurrentContext(), nullptr);
  int width = 0, height = 0;
  ASSERT_TRUE(platform::getClientSize(presentation.glWindow, width, height));
  EXPECT_EQ(width, 160);
  EXPECT_EQ(height, 120);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 160);
  EXPECT_EQ(viewport[3], 120);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  // Closing sets presentation.glWindow to 0, so the handle is kept to ask about the old window
  // afterwards.
  const platform::WindowHandle window = presentation.glWindow;

  closeGlWindow();
  EXPECT_EQ(presentation.glWindow, 0u);
  EXPECT_EQ(presentation.glDeviceContext, 0u);
  EXPECT_EQ(presentation.glRenderContext, 0u);
  EXPECT_EQ(glXGetCurrentContext(), nullptr);
  EXPECT_FALSE(platform::getClientSize(window, width, height));  // destroyed
  EXPECT_TRUE(classReleased());
}

TEST_F(GlWindowTest, PreviewChildFillsItsParentAndLeavesTheDisplayAlone) {
  // The host has a class name of its own, so classReleased still tells only about "OpenGL" while
  // the host is open.
  ASSERT_TRUE(platform::registerWindowClass("VantorelHost", platform::defaultWindowProcedure));
  const platform::WindowHandle host =
      platform::createWindow("VantorelHost", "host", platform::WindowStyle::Overlapped, 200, 150, 0);
  ASSERT_NE(host, 0u);
  platform::showWindow(host);

  ASSERT_TRUE(
      openGlWindow(windowRequest("Vantorel", 200, 150, platform::WindowStyle::Child, host)));
  EXPECT_FALSE(presentation.fullscreen);
  int width = 0, height = 0;
  ASSERT_TRUE(platform::getClientSize(presentation.glWindow, width, height));
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, 150);
  // The child is closed while its parent still exists; the next test covers the opposite order.
  closeGlWindow();
  EXPECT_TRUE(classReleased());
  platform::destroyWindow(host);
  platform::unregisterWindowClass("VantorelHost");
}

// The process's peak resident memory so far, in KiB.
long peakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // VmHWM is a high-water mark that never falls while the process runs, so two readings show only
  // growth. The substr skips the six characters of the label, and stol skips the blanks and stops
  // before the unit.
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// A host may destroy its window (and our child with it) while a frame is drawn: the xscreensaver
// daemon does as it ends us. The GL driver, which sizes its buffers from XGetGeometry, must see
// an empty window rather than whatever a failed call leaves behind, and the child counts as
// released.
TEST_F(GlWindowTest, AChildWhoseHostWentAwayMidFrameDrawsNothingAndIsReleased) {
  // A second X connection plays the host, so the window's destruction comes from outside the
  // connection GL draws on, as it would from another process.
  Display* hostDisplay = XOpenDisplay(nullptr);
  ASSERT_NE(hostDisplay, nullptr);
  const Window host = XCreateSimpleWindow(hostDisplay, DefaultRootWindow(hostDisplay), 0, 0, 320,
                                          240, 0, 0, 0xff0000);
  XMapWindow(hostDisplay, host);
  // The sync waits until the server has created the host; without it the other connection could
  // name a parent that doesn't exist yet.
  XSync(hostDisplay, False);
  ASSERT_TRUE(
      openGlWindow(windowRequest("Vantorel", 320, 240, platform::WindowStyle::Child, host)));
  beginGlFrame();
  ASSERT_TRUE(platform::swapBuffers(presentation.glDeviceContext));
  glFinish();

  // Destroying the host destroys its child as well, and closing the connection sends the request
  // on its way.
  XDestroyWindow(hostDisplay, host);
  XCloseDisplay(hostDisplay);
  // What the driver gets when it asks for the gone window's size (it calls through the
  // process's global symbols, as dlsym does here).
  using GetGeometry = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*,
                                 unsigned*, unsigned*);
  const auto getGeometry = reinterpret_cast<GetGeometry>(dlsym(RTLD_DEFAULT, "XGetGeometry"));
  ASSERT_NE(getGeometry, nullptr);
  // The outputs start at values no window here has, so the zeros expected below must have been
  // written by the call.
  Window root = 77;
  int x = 77, y = 77;
  unsigned width = 77777, height = 77777, border = 77, depth = 77;
  Display* d = glXGetCurrentDisplay();
  // False keeps the events in the queue, so the notice of the destruction arrives but stays unread
  // for the release steps at the end.
  XSync(d, False);
  EXPECT_EQ(getGeometry(d, static_cast<Drawable>(presentation.glWindow), &root, &x, &y, &width,
                        &height, &border, &depth),
            0);
  EXPECT_EQ(width, 0u);
  EXPECT_EQ(height, 0u);

  // The peak is read after a normal frame, so that frame's buffers are already counted. A 320 x
  // 240 buffer at 4 bytes a pixel is 300 KiB, far below the 65536 KiB of growth allowed.
  const long before = peakResidentKiB();
  beginGlFrame();
  platform::swapBuffers(presentation.glDeviceContext);
  glFinish();
  EXPECT_LT(peakResidentKiB() - before, 64 * 1024) << "buffers for a window that is gone";

  // The destruction is still queued, unread: releasing the window succeeds all the same.
  EXPECT_TRUE(platform::makeCurrent(0, 0));
  // The context is deleted only after it stops being current, and the window goes last. The fields
  // are zeroed by hand because TearDown would otherwise close the same window again.
  EXPECT_TRUE(platform::deleteRenderContext(presentation.glRenderContext));
  presentation.glRenderContext = 0;
  presentation.glDeviceContext = 0;
  EXPECT_TRUE(platform::destroyWindow(presentation.glWindow));
  presentation.glWindow = 0;
  // Either the class is free already, or it can be unregistered now that no window uses it.
  EXPECT_TRUE(classReleased() || platform::unregisterWindowClass("OpenGL"));
}

TEST_F(GlWindowTest, FullScreenAtTheScreensOwnSizeNeedsNoQuestion) {
  ASSERT_TRUE(openGlWindow(fullScreenRequest(640, 480, 32)));
  EXPECT_TRUE(presentation.fullscreen);
  closeGlWindow();
  EXPECT_TRUE(classReleased());
}

// Each failure shows its fixed text (also on standard error) after releasing what it held.
TEST_F(GlWindowTest, FailuresShowTheirMessageAndRelease) {
  struct Case {
    const char* name;
    int width, height;
    platform::WindowStyle style;
    platform::WindowHandle parent;
  };
  // The fourth case asks for 16384 x 16384, or 2^28 pixels: at 4 bytes each, a single buffer takes
  // 1 GiB.
  const Case cases[] = {
      {"a 0 x 0 window from stored settings", 0, 0, platform::WindowStyle::Overlapped, 0},
      {"a size X can't carry", 40000, 100, platform::WindowStyle::Overlapped, 0},
      {"a size GL can't render", 32767, 32767, platform::WindowStyle::Overlapped, 0},
      {"a size whose buffers would take gigabytes", 16384, 16384,
       platform::WindowStyle::Overlapped, 0},
      {"a preview with no parent", 100, 100, platform::WindowStyle::Child, 0},
      {"a parent id that names no window", 100, 100, platform::WindowStyle::Child, 0x1fffff00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    // The box appears during openGlWindow, so its answer has to be waiting before the call.
    testsupport::BoxAnswer answer("ERROR", "Return");
    EXPECT_FALSE(openGlWindow(windowRequest("Vantorel", c.width, c.height, c.style, c.parent)));
    EXPECT_TRUE(answer.answered());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR: Window Creation Error."),
              std::string::npos);
    EXPECT_EQ(presentation.glWindow, 0u);
    // This also prepares the next case, which could not register the class if this one had kept
    // it.
    EXPECT_TRUE(classReleased());
  }
}

TEST_F(GlWindowTest, ClassAlreadyRegisteredFailsWithoutReleasingIt) {
  ASSERT_TRUE(platform::registerWindowClass("OpenGL", windowProcedure));
  testing::internal::CaptureStderr();
  testsupport::BoxAnswer answer("ERROR", "Return");
  EXPECT_FALSE(openGlWindow(windowRequest("Start", 100, 100)));
  EXPECT_TRUE(answer.answered());
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "ERROR: Failed To Register The Window Class."),
            std::string::npos);
  // The registration made by this test must outlive the failed opening; TearDown removes it.
  EXPECT_FALSE(classReleased());  // still ours: nothing was released
}

TEST_F(GlWindowTest, RefusedFullScreenAnsweredNoCloses) {
  testing::internal::CaptureStderr();
  testsupport::BoxAnswer question("GL", "alt+n");  // No, by its mnemonic
  // Both answers are set up before the call, since the second box follows the first within it; the
  // titles tell them apart.
  testsupport::BoxAnswer closing("ERROR", "Return");
  EXPECT_FALSE(openGlWindow(fullScreenRequest(800, 600, 32)));
  EXPECT_TRUE(question.answered());
  EXPECT_TRUE(closing.answered());
  // Fetching the text ends the capture, so it is kept for the two searches.
  const std::string text = testing::internal::GetCapturedStderr();
  EXPECT_NE(text.find("GL: The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. "
                      "Use Windowed Mode Instead?"),
            std::string::npos);
  EXPECT_NE(text.find("ERROR: Program Will Now Close."), std::string::npos);
  EXPECT_EQ(presentation.glWindow, 0u);
  EXPECT_FALSE(classReleased());  // the class stays registered after No
}

TEST_F(GlWindowTest, RefusedFullScreenAnsweredYesOpensANormalWindow) {
  testing::internal::CaptureStderr();
  testsupport::BoxAnswer question("GL", "Return");  // Yes is the default button
  ASSERT_TRUE(openGlWindow(fullScreenRequest(320, 200, 8)));
  EXPECT_TRUE(question.answered());
  // The whole output is compared, not searched, so an extra message such as the closing one would
  // fail the test.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "GL: The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed "
            "Mode Instead?\n");
  EXPECT_FALSE(presentation.fullscreen);
  int width = 0, height = 0;
  ASSERT_TRUE(platform::getClientSize(presentation.glWindow, width, height));
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  closeGlWindow();
  EXPECT_TRUE(classReleased());
}

TEST_F(GlWindowTest, FrameStartClearsBothBuffersAndSetsTheModelview) {
  testsupport::GlTestContext gl(32, 32);
  ASSERT_TRUE(gl.ok());
  // The buffers are first filled with green and depth 0.75, and only then do the clear values
  // become red and 0.25. Finding red and 0.25 afterwards proves that beginGlFrame cleared both
  // buffers.
  glClearColor(0, 1, 0, 1);
  glClearDepth(0.75);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearColor(1, 0, 0, 1);
  glClearDepth(0.25);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The leftover rotation shows whether beginGlFrame replaces the modelview or merely multiplies
  // onto it.
  glRotatef(30, 1, 0, 0);

  beginGlFrame();

  const std::vector<std::uint8_t> pixels = gl.readBackBuffer();
  ASSERT_EQ(pixels.size(), 32u * 32u * 3u);
  for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
    ASSERT_EQ(pixels[i], 255) << i;
    ASSERT_EQ(pixels[i + 1], 0) << i;
  }
  float depth = 0;
  glReadPixels(16, 16, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  EXPECT_NEAR(depth, 0.25f, 1e-3);
  float modelview[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  // By column, the last four numbers are the translation (0, 0, -1): the scene starts one unit in
  // front of the eye, with no rotation.
  const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(modelview[i], expected[i]) << i;
}

}  // namespace
