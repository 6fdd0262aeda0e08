// The saver's entry: reads the launch value, opens the GL window, builds the scene and the font
// once, runs the message pump and the frames, and tears everything down in order.
#include "shell/saver_main.h"

#include <cstdio>
#include <cstring>

#include "gl/gl_window.h"
#include "gl/overlay_font.h"
#include "navigation/autopilot.h"
#include "physics/scene.h"
#include "platform/platform.h"
#include "resources/config_dialog.h"
#include "settings/settings.h"
#include "shell/frame_loop.h"
#include "shell/frame_pacing.h"
#include "shell/launch.h"
#include "shell/window_procedure.h"

void directoryOf(const char* path, char* directory, std::size_t capacity) {
  if (capacity == 0) return;
  directory[0] = '\0';
  const char* last = nullptr;
  for (const char* c = path; *c; ++c)
    if (*c == '/' || *c == '\\') last = c;
  if (!last) return;
  const std::size_t length = static_cast<std::size_t>(last - path) + 1;
  if (length >= capacity) return;
  std::memcpy(directory, path, length);
  directory[length] = '\0';
}

void moduleDirectory(char* directory, std::size_t capacity) {
  char path[kPathCapacity] = {};
  if (capacity > 0) directory[0] = '\0';
  if (platform::moduleFileName(path, sizeof path)) directoryOf(path, directory, capacity);
}

int saverMain(const char* commandLine) {
  return saverMain(parseLaunch(commandLine ? commandLine : ""));
}

int saverMain(const Launch& launchValue) {
  bool endLoop = false;
  bool windowOpened = false;
  launch = launchValue;
  platform::setMessageBoxesShown(launch.asksPerson);

  if (launch.mode == SaverMode::Usage || launch.mode == SaverMode::Help) {
    char text[2048];
    const bool help = launch.mode == SaverMode::Help;
    if (help) formatHelp(launch, text, sizeof text);
    else formatUsage(launch, text, sizeof text);
    std::fputs(text, help ? stdout : stderr);
    return help ? 0 : 2;
  }

  // Before the first window, a message box from loading the settings included: a process's
  // scaling can be chosen only before it has any.
  if (launch.drawsInRealPixels) platform::drawInRealPixels();

  if (launch.mode == SaverMode::Preview && !platform::reachesOtherWindows()) {
    // A preview draws inside the settings page's window, which no program can reach here.
    std::fprintf(stderr, "%s: /p has no meaning on this display: no program can draw inside "
                 "another's window here\n", launch.programName);
    return 2;
  }

  if (launch.mode == SaverMode::Configure) {
    platform::runModalDialog(configDialogTemplate, configDialogProcedure, launch.dialogOwner);
  } else {
    GlWindowRequest request;
    if (launch.readsSettings) {
      loadSettings();
      // The command line's values hold for this run only; the show never saves settings.
      if (launch.overridesGravity) settings.sGravity = launch.gravity;
      if (launch.overridesBoxMass) settings.boxMass = launch.boxMass;
      pacing.desiredFps = launch.overridesFps ? launch.fps : static_cast<float>(settings.dFps);
      request.width = settings.screenWidth;
      request.height = settings.screenHeight;
      request.bits = settings.bitsPP;
    }
    if (launch.drawsOnDesktop) launch.hostWindow = platform::desktopWindow();
    if (launch.mode == SaverMode::Host && launch.hostWindow) {
      // A host's window that went before we could draw in it ends the run as its going away
      // later would. One that can never be drawn in is the caller's mistake, and says so.
      const platform::HostWindowState state = platform::hostWindowState(launch.hostWindow);
      const unsigned long id = static_cast<unsigned long>(launch.hostWindow);
      if (state == platform::HostWindowState::Gone) {
        std::fprintf(stderr, "%s: no window 0x%lx (it has gone): nothing to draw in\n",
                     launch.programName, id);
        return 0;
      }
      if (state == platform::HostWindowState::NotDrawable) {
        std::fprintf(stderr, "%s: 0x%lx can't be drawn in: an input-only window, or no window\n",
                     launch.programName, id);
        return 1;
      }
    }
    if (launch.hostWindow)
      platform::getClientSize(launch.hostWindow, request.width, request.height);
    // Where a desktop can be seen, a saver of its own starts at its size; elsewhere each output
    // gives its surface its own.
    if (launch.coversEveryOutput && platform::desktopWindow())
      platform::getClientSize(platform::desktopWindow(), request.width, request.height);
    // A preview without a usable handle still asks for a child window, which then fails.
    const bool child = launch.mode == SaverMode::Preview || launch.hostWindow != 0;
    char programFolder[kPathCapacity];
    moduleDirectory(programFolder, sizeof programFolder);
    request.title = launch.title;
    request.fullscreenRequested = launch.switchesDisplayMode;
    request.style = child ? platform::WindowStyle::Child
                    : launch.coversEveryOutput ? platform::WindowStyle::Saver
                                               : platform::WindowStyle::Overlapped;
    request.parent = launch.hostWindow;
    request.procedure = windowProcedure;
    request.imageFolder = programFolder;
    // The font's glyphs need no window: they are rasterised while the window and its GL
    // driver open, and are ready when the font is built.
    if (launch.showsOverlay) startOverlayGlyphs();
    if (!openGlWindow(request)) return 0;
    windowOpened = true;
  }

  if (windowOpened) {
    buildScene(settings.sGravity);
    if (launch.showsOverlay) buildOverlayFont();
    startFlying();
  }

  platform::Message msg;
  while (!endLoop) {
    if (platform::peekMessage(msg)) {
      if (msg.kind == platform::kMsgQuit) endLoop = true;
      else platform::dispatchMessage(msg);
      continue;
    }
    if (!windowOpened) {
      // Configuration mode posts its quit request when the dialog closes; without one
      // (the dialog could not be shown) there is nothing to wait for.
      break;
    }
    const FrameEnd end = runFrame();
    if (end == FrameEnd::Escape) {
      // A run ended by Escape exits with the Escape key-down's wParam (27), whatever came
      // after the press (its key-up, a mouse move, a focus change) and however the press and
      // the frames interleaved.
      msg.wParam = platform::kVkEscape;
      endLoop = true;
    } else if (end == FrameEnd::DrawFailed) {
      endLoop = true;
    }
  }

  if (windowOpened) {
    closeGlWindow();
    destroyWorld();
    deleteOverlayFont();
  }
  return static_cast<int>(msg.wParam);
}
