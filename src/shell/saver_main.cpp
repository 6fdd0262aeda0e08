// The saver's entry: picks preview, show or configuration by the command line's second
// character, opens the GL window, builds the scene and the font once, runs the frame loop,
// and tears everything down in order.
#include "shell/saver_main.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "gl/gl_window.h"
#include "gl/overlay_font.h"
#include "physics/flight_control.h"
#include "physics/scene.h"
#include "physics/simulation_step.h"
#include "platform/platform.h"
#include "render/scene_renderer.h"
#include "resources/config_dialog.h"
#include "settings/settings.h"
#include "shell/frame_pacing.h"
#include "shell/keyboard_controls.h"
#include "shell/window_procedure.h"

char moduleDirectory[kPathCapacity];
bool previewMode = false;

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

SaverMode chooseMode(const char* commandLine) {
  const char mode = commandLine && commandLine[0] ? commandLine[1] : '\0';
  if (mode == 'p' || mode == 'P') return SaverMode::Preview;
  if (mode == 's' || mode == 'S') return SaverMode::Show;
  return SaverMode::Configure;
}

platform::WindowHandle previewParent(const char* commandLine) {
  const char* blank = commandLine ? std::strchr(commandLine, ' ') : nullptr;
  if (!blank) return 0;
  const char* c = blank;
  while (std::isspace(static_cast<unsigned char>(*c))) ++c;
  bool negative = false;
  if (*c == '+' || *c == '-') negative = *c++ == '-';
  std::uint64_t value = 0;
  bool anyDigit = false;
  for (; std::isdigit(static_cast<unsigned char>(*c)); ++c) {
    anyDigit = true;
    value = value * 10 + static_cast<std::uint64_t>(*c - '0');
    if (value > 0xFFFFFFFFull) return 0;  // X window ids are 32-bit; checked before it can wrap
  }
  if (!anyDigit || negative) return 0;
  return static_cast<platform::WindowHandle>(value);
}

int saverMain(const char* commandLine) {
  if (!commandLine) commandLine = "";
  bool endLoop = false;
  bool windowOpened = false;
  char path[kPathCapacity] = {};
  moduleDirectory[0] = '\0';
  if (platform::moduleFileName(path, sizeof path)) directoryOf(path, moduleDirectory, kPathCapacity);
  previewMode = false;

  const SaverMode mode = chooseMode(commandLine);
  if (mode == SaverMode::Preview) {
    const platform::WindowHandle parent = previewParent(commandLine);
    int width = 0, height = 0;
    if (parent) platform::getClientSize(parent, width, height);
    if (!openGlWindow("Vantorel", width, height, 32, false, platform::WindowStyle::Child, parent))
      return 0;
    windowOpened = true;
    previewMode = true;
  } else if (mode == SaverMode::Show) {
    loadSettings();
    desiredFps = static_cast<float>(dFps);
    if (!openGlWindow("Start", screenWidth, screenHeight, bitsPP, true,
                      platform::WindowStyle::Overlapped, 0))
      return 0;
    windowOpened = true;
  } else {
    platform::runModalDialog(configDialogTemplate, configDialogProcedure);
  }

  if (windowOpened) {
    buildScene();
    buildOverlayFont();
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
    applyHeldKeys();
    paceFrame();
    updateFlight();
    simulationStep();
    if (windowActive && !renderFrame()) {
      endLoop = true;
      continue;
    }
    if (keys[platform::kVkEscape]) endLoop = true;
    else platform::swapBuffers(glDeviceContext);
  }

  if (windowOpened) {
    closeGlWindow();
    destroyWorld();
    deleteOverlayFont();
  }
  return static_cast<int>(msg.wParam);
}
