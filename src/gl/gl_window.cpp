// Opening and closing the saver's OpenGL window. Each step can fail on its own; a failure
// after the class is registered releases what exists, then shows the step's fixed message.
#include "gl/gl_window.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstring>

#include "gl/build_flavour.h"
#include "gl/image_texture.h"

// Brings up a window with a current OpenGL context step by step, prepares its render state, and
// takes it all down again. The handles live in the shared presentation, where zero means the step
// was not reached, so closing also works after a partly finished opening. Opening relies on that:
// its later failures run the normal close before they report. The viewport code leaves the
// modelview matrix selected, and the start of each frame depends on it.
Presentation presentation;

namespace {

constexpr const char* kClassName = "OpenGL";

void showError(const char* text) {
  platform::messageBox(text, "ERROR", platform::MessageBoxButtons::Ok,
                       platform::MessageBoxIcon::Exclamation);
}

// Reports a teardown step that failed; closeGlWindow carries on with its remaining steps
// afterwards.
void showShutdownError(const char* text) {
  platform::messageBox(text, "SHUTDOWN ERROR", platform::MessageBoxButtons::Ok,
                       platform::MessageBoxIcon::Information);
}

// "Initialization Failed." and, when an image of the textured build's set failed, what a user
// can put right: the folder it lives in when that is missing, else the image itself.
void initFailureText(const char* folder, const char* image, char* text, std::size_t capacity) {
  constexpr const char* kFailed = "Initialization Failed.";
  // Without an image, or with one that has no folder part, only the fixed message is given.
  const char* separator = image ? std::strpbrk(image, "\\/") : nullptr;
  if (!separator) {
    std::snprintf(text, capacity, "%s", kFailed);
    return;
  }
  // The folder is joined without adding a separator, so it must end in one. With folder "/opt/v/"
  // and image "data/a.png", four characters of the image are taken, giving "/opt/v/data".
  char subfolder[2 * platform::kPathCapacity];
  std::snprintf(subfolder, sizeof subfolder, "%s%.*s", folder, static_cast<int>(separator - image),
                image);
  if (!platform::folderExists(subfolder))
    std::snprintf(text, capacity,
                  "%s\nThe folder %s is missing: this screensaver needs its data and info "
                  "folders beside it.",
                  kFailed, subfolder);
  else
    std::snprintf(text, capacity, "%s\nThe image %s in %s could not be read.", kFailed, image,
                  folder);
}

// Closes first, so the display mode and the pointer are back before the message box waits for an
// answer. Returning false lets a failed step report and leave in one statement.
bool failAfterClose(const char* text) {
  closeGlWindow();
  showError(text);
  return false;
}

}  // namespace

// Returns true with the context current and the window shown, or false once the user has been told
// why.
bool openGlWindow(const GlWindowRequest& request) {
  const int width = request.width, height = request.height, bits = request.bits;
  // adjustWindowRect changes these copies to the outer size, while width and height keep the
  // requested size for the viewport.
  int outerWidth = width, outerHeight = height;
  // Holds what was actually obtained, not what was asked for: it is cleared below if the user
  // accepts a window instead.
  presentation.fullscreen = request.fullscreenRequested;

  // Said first: no display mode, window or question can help a display without OpenGL.
  if (!platform::openGlAvailable()) {
    showError("This display has no OpenGL.");
    return false;
  }

  if (!platform::registerWindowClass(kClassName, request.procedure)) {
    showError("Failed To Register The Window Class.");
    return false;
  }

  if (presentation.fullscreen && platform::displayModesFixed()) {
    // Nothing to ask: the screen keeps its mode and the show fills it at that size.
    std::fprintf(stderr,
                 "vantorel: this display's mode can't be changed: the show fills the screen at "
                 "its own size, not %dx%d\n",
                 width, height);
  } else if (presentation.fullscreen && !platform::changeDisplayMode(width, height, bits)) {
    const auto answer = platform::messageBox(
        "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode "
        "Instead?",
        "GL", platform::MessageBoxButtons::YesNo, platform::MessageBoxIcon::Exclamation);
    if (answer == platform::MessageBoxResult::Yes) {
      // From here on the run counts as windowed: the requested style is kept, other monitors stay
      // uncovered and closing restores no display mode.
      presentation.fullscreen = false;
    } else {
      platform::messageBox("Program Will Now Close.", "ERROR", platform::MessageBoxButtons::Ok,
                           platform::MessageBoxIcon::Stop);
      return false;
    }
  }

  platform::WindowStyle windowStyle = request.style;
  if (presentation.fullscreen) windowStyle = platform::WindowStyle::Popup;
  // A screensaver shows no pointer over the city.
  if (presentation.fullscreen || windowStyle == platform::WindowStyle::Saver) {
    // Remembered so that closeGlWindow shows the pointer again only if it was hidden here.
    presentation.cursorHidden = true;
    platform::showCursor(false);
  }
  platform::adjustWindowRect(windowStyle, outerWidth, outerHeight);

  presentation.glWindow =
      platform::createWindow(kClassName, request.title, windowStyle, outerWidth, outerHeight,
                             request.parent);
  if (!presentation.glWindow) return failAfterClose("Window Creation Error.");

  platform::PixelFormatRequest pixelFormat;
  pixelFormat.colorBits = bits;
  pixelFormat.depthBits = 16;
  pixelFormat.doubleBuffer = true;

  presentation.glDeviceContext = platform::getDeviceContext(presentation.glWindow);
  if (!presentation.glDeviceContext) return failAfterClose("Can't Create A GL Device Context.");
  // The pixel format has to be set on the device context before a render context can be created
  // from it.
  const int format = platform::choosePixelFormat(presentation.glDeviceContext, pixelFormat);
  if (!format) return failAfterClose("Can't Find A Suitable PixelFormat.");
  if (!platform::setPixelFormat(presentation.glDeviceContext, format))
    return failAfterClose("Can't Set The PixelFormat.");
  presentation.glRenderContext = platform::createRenderContext(presentation.glDeviceContext);
  if (!presentation.glRenderContext) return failAfterClose("Can't Create A GL Rendering Context.");
  // OpenGL calls act on the current context, so this must come before resizeViewport and
  // initRenderState.
  if (!platform::makeCurrent(presentation.glDeviceContext, presentation.glRenderContext))
    return failAfterClose("Can't Activate The GL Rendering Context.");

  platform::showWindow(presentation.glWindow);
  // A screensaver covers every monitor, not only the one whose mode it switched.
  if (presentation.fullscreen) platform::coverOtherMonitors(presentation.glWindow);
  // Inside another program's window that program decides when the screen blanks.
  if (!request.parent) platform::holdOffScreenBlanking(true);
  resizeViewport(width, height);

  // Stays null unless loading the textures names an image, and initFailureText accepts null.
  const char* failedImage = nullptr;
  if (!initRenderState(request.imageFolder, &failedImage)) {
    closeGlWindow();
    char text[3 * platform::kPathCapacity];
    initFailureText(request.imageFolder, failedImage, text, sizeof text);
    platform::messageBox(text, "OpenGL! ERROR", platform::MessageBoxButtons::Ok,
                         platform::MessageBoxIcon::Exclamation);
    return false;
  }
  return true;
}

// Works on whatever exists: the render context goes before the device context, that before its
// window, and the window before its class. Handles are zeroed as they go, so a later call skips
// them.
void closeGlWindow() {
  platform::uncoverOtherMonitors();
  if (presentation.fullscreen) platform::restoreDisplayMode();
  if (presentation.cursorHidden) platform::showCursor(true);
  presentation.cursorHidden = false;
  if (presentation.glRenderContext) {
    // The context is detached from the thread before it is deleted.
    if (!platform::makeCurrent(0, 0)) showShutdownError("Release Of DC And RC Failed.");
    if (!platform::deleteRenderContext(presentation.glRenderContext))
      showShutdownError("Release Rendering Context Failed.");
    presentation.glRenderContext = 0;
  }
  if (presentation.glDeviceContext &&
      !platform::releaseDeviceContext(presentation.glWindow, presentation.glDeviceContext))
    showShutdownError("Release Device Context Failed.");
  presentation.glDeviceContext = 0;
  if (presentation.glWindow) {
    platform::holdOffScreenBlanking(false);
    if (!platform::destroyWindow(presentation.glWindow)) showShutdownError("Could Not Release hWnd.");
  }
  presentation.glWindow = 0;
  if (!platform::unregisterWindowClass(kClassName)) showShutdownError("Could Not Unregister Class.");
}

void resizeViewport(int width, int height) {
  // Avoids dividing by zero in the aspect ratio: 640x0 is treated as 640x1, while 800x600 gives
  // about 1.33.
  if (height == 0) height = 1;
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, static_cast<GLdouble>(width) / static_cast<GLdouble>(height), 0.1, 1500.0);
  // beginGlFrame resets whichever matrix is selected, so leaving the projection selected here
  // would make it wipe the perspective.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Needs a current context. The plain build cannot fail here and leaves failedImage untouched.
bool initRenderState(const char* imageFolder, const char** failedImage) {
  glShadeModel(GL_SMOOTH);
  glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  // Depth is cleared to the farthest value, 1.0, and a fragment at equal depth passes, so a
  // surface drawn later over the same depth shows.
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  if (!kTextured) return true;
  return loadTextureSet(imageFolder, failedImage);
}

// Starts each frame from a fresh modelview matrix moved one unit into the view, beyond the near
// plane at 0.1; later transforms build on it.
void beginGlFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  glTranslatef(0, 0, -1);
}
